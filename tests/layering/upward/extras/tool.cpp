// A source in a folder that has no place in the layer order.
#include "model/shape.h"
