// A model header that reaches up into the control.
#pragma once

#include <vector>

#include "control/panel.h"
#include "model/shape.h"
