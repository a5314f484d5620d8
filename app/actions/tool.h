// The tool interface and the snapping engine as the application shell uses them; both
// live in the tools layer.
#pragma once
#include "tools/inference.h"
#include "tools/tool.h"
