// The control's property pages: bins ("General"), layers ("Layers"), aliases ("Feature
// Alias"), spatial data and view ("Map Control"), and the stock colour page for
// BackColor ("Color").
#pragma once

#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pages/prop_page.h"
#include "platform/olectl/ole_color.h"

class QListWidget;
class QSpinBox;
class QToolButton;
class CBinListBox;

// The up-down control beside the bins page's count: two arrow buttons that step the
// number in its buddy edit within a range.
class CUpDown : public QWidget {
    Q_OBJECT
public:
    CUpDown(QLineEdit* buddy, QWidget* parent);
    void SetRange(int min, int max);
    int Minimum() const { return min; }
    int Maximum() const { return max; }
    // Steps the buddy's number by delta, kept within the range.
    void Step(int delta);
    QToolButton* UpButton() const { return up; }
    QToolButton* DownButton() const { return down; }

private:
    QLineEdit* buddy;
    QToolButton* up;
    QToolButton* down;
    int min = 0;
    int max = 100;
};

class CTesselPropPage : public CTintaraPropPage {
    Q_OBJECT
public:
    CTesselPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QWidget* parent = nullptr);

    QLineEdit* BinCountEdit() const { return binCount; }
    CUpDown* BinCountUpDown() const { return upDown; }
    QComboBox* BinAlgorithmList() const { return binAlgorithm; }
    QComboBox* ColorAlgorithmList() const { return colorAlgorithm; }
    QCheckBox* ReverseCheck() const { return reverse; }
    CBinListBox* BinList() const { return bins; }
    // Resets the bin list and gives it one row per bin of the control.
    void RefreshBins();

protected:
    void DoDataExchange(CDataExchange& dx) override;
    void AfterApply() override;

private:
    QLineEdit* binCount;
    CUpDown* upDown;
    QComboBox* binAlgorithm;
    QComboBox* colorAlgorithm;
    QCheckBox* reverse;
    CBinListBox* bins;
};

class CLayersPropPage : public CTintaraPropPage {
    Q_OBJECT
public:
    CLayersPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QWidget* parent = nullptr);

    QListWidget* VisibleList() const { return visible; }
    QListWidget* ShadableList() const { return shadable; }
    QListWidget* PickableList() const { return pickable; }
    const std::string& RememberedName() const { return rememberedName; }

protected:
    void DoDataExchange(CDataExchange& dx) override;

private:
    QListWidget* visible;
    QListWidget* shadable;
    QListWidget* pickable;
    std::string rememberedName;
};

class CAliasPropPage : public CTintaraPropPage {
    Q_OBJECT
public:
    CAliasPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QWidget* parent = nullptr);

    QComboBox* LayerList() const { return layer; }
    QComboBox* FeatureList() const { return feature; }
    QLineEdit* AliasEdit() const { return alias; }
    const std::string& RememberedName() const { return rememberedName; }

protected:
    void DoDataExchange(CDataExchange& dx) override;

private:
    void FillFeatures();
    void ShowAlias();

    QComboBox* layer;
    QComboBox* feature;
    QLineEdit* alias;
    std::string rememberedName;
    bool filling = false;
};

// What the "..." button's file dialog returned: the chosen files and the 1-based index
// of the chosen filter.
struct CFileChoice {
    QStringList files;
    int filterIndex = 1;
};
// Shows a file-open dialog with multiple selection over existing files. filters are Qt
// name filters; filterIndex is 1-based. nullopt when the user cancels.
using FileDialogRunner = std::function<std::optional<CFileChoice>(QWidget* parent, const QString& initialName,
                                                                  const QStringList& filters, int filterIndex)>;
FileDialogRunner DefaultFileDialogRunner();
// The open filter as Qt name filters, one per type of the type list (AutoCAD also
// offers drawings in the interchange format, *.dxf, which the drawing reader reads).
QStringList SpatialDataFilters();
// The first path of a SpatialDataName: the text between its first two double quotes,
// or the whole text when it holds no quote.
QString FirstQuotedName(const QString& text);

class CViewerPropPage : public CTintaraPropPage {
    Q_OBJECT
public:
    CViewerPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return name; }
    QToolButton* BrowseButton() const { return browse; }
    QComboBox* TypeList() const { return type; }
    QLineEdit* ScaleEdit() const { return scale; }
    QLineEdit* ZoomEdit() const { return zoom; }
    QCheckBox* KeepAspectCheck() const { return keepAspect; }

    // The dialog the "..." button opens; tests and hosts may replace it.
    void SetFileDialogRunner(FileDialogRunner runner) { fileDialog = std::move(runner); }
    // What a click on "..." does.
    void Browse();

protected:
    void DoDataExchange(CDataExchange& dx) override;

private:
    QLineEdit* name;
    QToolButton* browse;
    QComboBox* type;
    QLineEdit* scale;
    QLineEdit* zoom;
    QCheckBox* keepAspect;
    FileDialogRunner fileDialog;
};

// The stock colour page: the control's colour properties (BackColor) and two colour
// sets to choose from: the sixteen standard colours as swatches, and the system colours
// by name. A system colour is kept as such (0x80000000 | index), so that the control
// follows the colour scheme.
class CColorPropPage : public CTintaraPropPage {
    Q_OBJECT
public:
    CColorPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QWidget* parent = nullptr);

    enum ColorSet { StandardSet, SystemSet };
    struct NamedColor {
        const char* name;
        OLE_COLOR color;
    };
    // The standard colours offered, as OLE_COLORs.
    static const std::vector<OLE_COLOR>& StandardColors();
    // The system colours offered, in index order, with their names.
    static const std::vector<NamedColor>& SystemColors();
    QComboBox* PropertyList() const { return property; }
    QComboBox* ColorSetList() const { return colorSet; }
    QListWidget* SystemColorList() const { return systemList; }
    // Chooses a colour, as a click on its swatch or its row does.
    void ChooseColor(OLE_COLOR color);
    OLE_COLOR ChosenColor() const { return chosen; }
    QWidget* Swatch(int index) const;

protected:
    void DoDataExchange(CDataExchange& dx) override;

private:
    void ShowChosen();
    void ShowColorSet(int set);

    QComboBox* property;
    QComboBox* colorSet;
    QLineEdit* value;
    std::vector<QToolButton*> swatches;
    QListWidget* systemList;
    OLE_COLOR chosen = 0;
};
