// The producer plug-in boundary lives with the page model, which both sides
// share; this name is kept for the engine's own includes.
#pragma once

#include "pagemodel/ProducerPlugin.h"
