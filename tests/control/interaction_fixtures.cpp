/*
 * Prepares a shaded map of two regions that has been painted once, and collects the reasons of the
 * Change events the site recorded.
 */
#include "interaction_fixtures.h"

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_memory_dc.h"

InteractiveControl::InteractiveControl()
{
    // The application must exist before a paint makes the first Qt context.
    EnsureQtApplication();
    site.makeDisplayDC = [] { return std::make_unique<CQtMemoryDC>(); };
    control.SetControlSize(200, 100);
    control.SetBackColor(kInteractionBack);
    OpenSynthetic(control, {{"A", {0, 0, 100, 100}}, {"B", {100, 0, 200, 100}}});
    // Two bins, so that A and B are shaded in two colours.
    site.clipboard.SetText("A\t1\nB\t2\n");
    control.Paste();
    control.SetBinCount(2);
    site.clipboard.Empty();
    // Painted before the records are cleared, so tests start without them.
    Paint();
    site.ClearRecords();
}

std::vector<short> InteractiveControl::ChangeReasons() const
{
    std::vector<short> out;
    for (const CHeadlessSite::Event* e : site.EventsOf(eventidChange))
        out.push_back(e->args[0].iVal);
    return out;
}
