// The Qt Designer plugin of TintaraWidget: the widget in Designer's widget box (group
// "Tintara"), its designer properties (the Q_PROPERTYs of TintaraWidget) in the property
// editor, and "Properties..." in its context menu, which opens the control's property
// pages over it. QUiLoader finds the widget through the same plugin.
#pragma once

#include <QObject>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionFactory>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class QAction;
class TintaraWidget;

class TintaraDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)
public:
    explicit TintaraDesignerPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override { return false; }
    QWidget* createWidget(QWidget* parent) override;
    bool isInitialized() const override { return initialized; }
    // Registers the task menu with the form editor's extension manager.
    void initialize(QDesignerFormEditorInterface* core) override;
    QString domXml() const override;

private:
    bool initialized = false;
};

// "Properties..." in the context menu of a TintaraWidget on a form.
class TintaraTaskMenu : public QObject, public QDesignerTaskMenuExtension {
    Q_OBJECT
    Q_INTERFACES(QDesignerTaskMenuExtension)
public:
    TintaraTaskMenu(TintaraWidget* widget, QObject* parent);

    QAction* preferredEditAction() const override { return properties; }
    QList<QAction*> taskActions() const override { return {properties}; }

private:
    TintaraWidget* widget;
    QAction* properties;
};

class TintaraTaskMenuFactory : public QExtensionFactory {
    Q_OBJECT
public:
    explicit TintaraTaskMenuFactory(QExtensionManager* parent = nullptr) : QExtensionFactory(parent) {}

protected:
    QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override;
};
