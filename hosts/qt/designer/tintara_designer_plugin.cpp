/*
 * Makes TintaraWidget available in Qt Designer: the plugin describes and creates the widget, and
 * initialize hands the editor's extension manager a factory. When asked for the task menu of a
 * TintaraWidget, that factory builds one whose action opens the property frame on the widget's
 * control.
 */
#include "hosts/qt/designer/tintara_designer_plugin.h"

#include <QAction>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QExtensionManager>

#include "hosts/qt/tintara_widget.h"
#include "pages/about_box.h"
#include "pages/property_frame.h"

TintaraDesignerPlugin::TintaraDesignerPlugin(QObject* parent) : QObject(parent) {}

QString TintaraDesignerPlugin::name() const
{
    return QStringLiteral("TintaraWidget");
}
QString TintaraDesignerPlugin::group() const
{
    return QStringLiteral("Tintara");
}
QString TintaraDesignerPlugin::toolTip() const
{
    return QStringLiteral("Tintara thematic map");
}
QString TintaraDesignerPlugin::whatsThis() const
{
    return QStringLiteral("A map of spatial data shaded by user data in bins of colour.");
}
QString TintaraDesignerPlugin::includeFile() const
{
    return QStringLiteral("hosts/qt/tintara_widget.h");
}
QIcon TintaraDesignerPlugin::icon() const
{
    return TintaraIcon();
}

QWidget* TintaraDesignerPlugin::createWidget(QWidget* parent)
{
    return new TintaraWidget(parent);
}

void TintaraDesignerPlugin::initialize(QDesignerFormEditorInterface* core)
{
    // A repeated call must not register a second factory with the manager.
    if (initialized)
        return;
    // The manager is also the factory's parent, so the factory is deleted along with it.
    if (QExtensionManager* manager = core ? core->extensionManager() : nullptr)
        manager->registerExtensions(new TintaraTaskMenuFactory(manager), Q_TYPEID(QDesignerTaskMenuExtension));
    initialized = true;
}

QString TintaraDesignerPlugin::domXml() const
{
    return QStringLiteral(
        "<ui language=\"c++\">\n"
        " <widget class=\"TintaraWidget\" name=\"map\">\n"
        "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>320</width><height>200</height></rect></property>\n"
        " </widget>\n"
        "</ui>\n");
}

TintaraTaskMenu::TintaraTaskMenu(TintaraWidget* widget, QObject* parent)
    : QObject(parent),
      widget(widget),
      properties(new QAction(QStringLiteral("Properties..."), this))
{
    // this->widget is the member; the bare name would mean the constructor's parameter, which the
    // lambda does not capture.
    connect(properties, &QAction::triggered, this,
            [this] { ShowPropertyFrame(this->widget->control(), this->widget); });
}

QObject* TintaraTaskMenuFactory::createExtension(QObject* object, const QString& iid, QObject* parent) const
{
    // Null tells the manager that this factory has nothing for the requested interface.
    if (iid != Q_TYPEID(QDesignerTaskMenuExtension))
        return nullptr;
    if (auto* widget = qobject_cast<TintaraWidget*>(object))
        return new TintaraTaskMenu(widget, parent);
    return nullptr;
}
