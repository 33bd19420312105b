// The built-in ".txt" producer ("txt1.0"): the text of every page in reading
// order, UTF-8, a form feed between pages. Written to a temporary file beside
// the target and renamed at Close, so a target is complete or absent.
#pragma once

#include "pagemodel/ProducerPlugin.h"

namespace engine {

// A new adapter, owned by the caller until its Release().
CFileItr* CreateTxtProducer();

}  // namespace engine
