#include "update/LiveUpdate.h"
