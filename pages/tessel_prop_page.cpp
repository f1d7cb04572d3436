// The bins page ("General"): the number of bins with its up-down control, the binning
// and colour algorithms, the reversed colour order, and the list of the bins.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "control/tessel_ctrl.h"
#include "pages/bin_list.h"
#include "pages/prop_pages.h"
#include "thematic/thematic_state.h"

CUpDown::CUpDown(QLineEdit* buddy, QWidget* parent) : QWidget(parent), buddy(buddy)
{
    up = new QToolButton(this);
    down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        // Holding an arrow down repeats its clicked signal, and so repeats Step.
        b->setAutoRepeat(true);
        // The arrows take no focus, so a click on them leaves the caret in the number field.
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

// Only later steps obey the new limits; the text already in the buddy field is not touched.
void CUpDown::SetRange(int lo, int hi)
{
    min = lo;
    max = hi;
}

// The buddy's text is the only state, so a typed number is the start of the next step. With a
// range of 2 to 16, "5" steps up to 6, "16" stays at 16 and "40" stepped down lands on 16.
void CUpDown::Step(int delta)
{
    bool ok = false;
    const long current = buddy->text().trimmed().toLong(&ok);
    // Text that is not a number, an empty field included, has nothing to step from: up starts at
    // the minimum and down at the maximum.
    long next = ok ? current + delta : (delta > 0 ? min : max);
    if (next < min)
        next = min;
    if (next > max)
        next = max;
    buddy->setText(QString::number(next));
}

namespace {

// Lays the two arrows of an up-down control out top and bottom.
void LayOutUpDown(CUpDown* upDown)
{
    // The lower arrow takes the odd pixel: a height of 19 gives 9 above and 10 below.
    const int h = upDown->height() / 2;
    upDown->UpButton()->setGeometry(0, 0, upDown->width(), h);
    upDown->DownButton()->setGeometry(0, h, upDown->width(), upDown->height() - h);
}

}  // namespace

CTesselPropPage::CTesselPropPage(CTesselCtrl& control, IPagePropertyAccess& access, QWidget* parent)
    : CTintaraPropPage(control, access, QStringLiteral("General"), parent)
{
    const CDialogUnits& du = Units();
    binCount = new QLineEdit(this);
    SetControlId(binCount, 224);
    upDown = new CUpDown(binCount, this);
    SetControlId(upDown, 211);
    binAlgorithm = new QComboBox(this);
    SetControlId(binAlgorithm, 206);
    // The box is exchanged through DdpCBIndex, so the position of an entry carries the value and
    // the order must not change.
    binAlgorithm->addItems(
        {"Default", "Equal Interval", "Equal Count", "Exact Match", "Manual Range", "Manual Exact Match"});
    colorAlgorithm = new QComboBox(this);
    SetControlId(colorAlgorithm, 209);
    colorAlgorithm->addItems({"Reds", "Blues", "Greens", "Grays", "Yellows", "Magentas", "Cyans", "Manual"});
    reverse = new QCheckBox(QStringLiteral("Reverse Color &Order"), this);
    SetControlId(reverse, 218);
    bins = new CBinListBox(this);
    SetControlId(bins, 221);

    // Tab order as created: count, up-down, binning, colours, reverse, bins.
    AddLabel(QStringLiteral("&Number of Ranges:"), 7, 7, binCount);
    du.Place(binCount, 7, 19, 35, 12);
    du.Place(upDown, 41, 19, 10, 12);
    // The arrows are sized from the control's current width and height, so this has to follow its
    // placement.
    LayOutUpDown(upDown);
    AddLabel(QStringLiteral("&Range Definition:"), 7, 35, binAlgorithm);
    du.Place(binAlgorithm, 7, 47, 73, 12);
    AddLabel(QStringLiteral("&Color Definition:"), 7, 63, colorAlgorithm);
    du.Place(colorAlgorithm, 7, 75, 73, 12);
    du.Place(reverse, 7, 93, 0, 10);
    AddLabel(QStringLiteral("Ran&ges:"), 92, 7, bins);
    du.Place(bins, 92, 17, 151, 86);
    setTabOrder(binCount, binAlgorithm);
    setTabOrder(binAlgorithm, colorAlgorithm);
    setTabOrder(colorAlgorithm, reverse);
    setTabOrder(reverse, bins);

    // These are the limits DdpLong checks in DoDataExchange, so the arrows cannot step to a count
    // that the page would then refuse.
    upDown->SetRange(kMinBinCount, kMaxBinCount);
    Watch(binCount);
    Watch(binAlgorithm);
    Watch(colorAlgorithm);
    Watch(reverse);
}

void CTesselPropPage::DoDataExchange(CDataExchange& dx)
{
    DdpCheck(dx, reverse, "ReverseColorOrder");
    DdpLong(dx, binCount, "BinCount", kMinBinCount, kMaxBinCount, QStringLiteral("Number of Ranges"));
    DdpCBIndex(dx, binAlgorithm, "BinAlgorithm");
    DdpCBIndex(dx, colorAlgorithm, "ColorAlgorithm");
    // After a failed exchange the list keeps its present rows.
    if (dx.Failed())
        return;
    if (!dx.saveAndValidate)
        bins->SetPalette(Control().Palette());
    // The rows are refilled after Apply too; RefreshBins does that once the changed
    // properties are written.
    RefreshBins();
}

void CTesselPropPage::RefreshBins()
{
    // The list gets a pointer to the records and rows by index, so both are renewed together:
    // three records give rows 0, 1 and 2, and no records leave the list empty.
    const std::vector<CBinRecord>& records = Control().Thematic().Bins();
    bins->SetBins(&records);
    bins->Reset();
    for (int i = 0; i < static_cast<int>(records.size()); ++i)
        bins->AddBin(i);
}

void CTesselPropPage::AfterApply()
{
    RefreshBins();
}
