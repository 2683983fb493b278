// SPDX-License-Identifier: MIT
// A data header that reaches up into the console: the layer check must refuse it.
#pragma once

#include "console/console.h"
#include "model/book/record.h"
