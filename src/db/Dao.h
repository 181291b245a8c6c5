// Everything a database reader includes: the record-set classes, field values, exceptions and
// the error policies.
#pragma once

#include "db/CDaoDatabase.h"
#include "db/CDaoException.h"
#include "db/CDaoRecordset.h"
#include "db/COleVariant.h"
#include "db/ErrorPolicy.h"
