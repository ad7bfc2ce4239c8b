#include "platform/seqfile.h"
