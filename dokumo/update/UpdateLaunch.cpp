#include "update/UpdateLaunch.h"
