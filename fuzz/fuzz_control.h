// A control in a headless site for the fuzz targets that paint: Qt on the offscreen
// platform, a new control (and site) per input.
#pragma once

#include <cstdlib>
#include <string>

#include "control/tessel_ctrl.h"
#include "platform/olectl/headless_site.h"
#include "platform/qt/qt_application.h"

// fontconfig (under Qt's text drawing) keeps its configuration and pattern caches for
// the life of the process; they are not leaks of ours. (Included by one file per target.)
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

struct FuzzControl {
    FuzzControl(int width, int height)
    {
        static const bool qt = [] {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            EnsureQtApplication();
            return true;
        }();
        (void)qt;
        control.SetClientSite(&site);
        control.SetControlSize(width, height);
    }
    CHeadlessSite site;
    CTesselCtrl control;
};
