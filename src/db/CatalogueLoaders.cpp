#include "db/Catalogues.h"

// The catalogue databases are not read yet: both catalogues stay empty.
void LoadVectorCatalogue() {}
void LoadTestItemCatalogue() {}
