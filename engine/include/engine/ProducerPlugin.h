// The producer plug-in boundary lives with the page model, which both the
// engine and the plug-ins include.
#pragma once
#include "pagemodel/ProducerPlugin.h"
