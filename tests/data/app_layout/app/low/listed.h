#pragma once
#include "app/top/top.h"
