// A control header that uses Qt without being allowed to.
#pragma once

#include <QString>

#include "model/shape.h"
