/*
 * Lookups over the constant class table; the results point into that table, so callers must not
 * free them.
 */
#include "module/module_classes.h"

std::span<const ModuleClass> ModuleClasses()
{
    return kModuleClasses;
}
const ModuleClass& ControlClass()
{
    return kModuleClasses[kControlClass];
}

const ModuleClass* FindModuleClass(const GUID& clsid)
{
    for (const ModuleClass& c : kModuleClasses)
        if (GuidFromString(c.clsid) == clsid)
            return &c;
    return nullptr;
}
