// Everything a host of the library includes.
#pragma once

#include <atsreport/CList.h>
#include <atsreport/COleDateTime.h>
#include <atsreport/CString.h>
#include <atsreport/CVariant.h>
#include <atsreport/Catalogue.h>
#include <atsreport/DataTypes.h>
#include <atsreport/DocumentRecords.h>
#include <atsreport/FileDialog.h>
#include <atsreport/HeaderValues.h>
#include <atsreport/HostServices.h>
#include <atsreport/Library.h>
#include <atsreport/LogQueries.h>
#include <atsreport/Records.h>
#include <atsreport/Selection.h>
#include <atsreport/SequenceQueries.h>
#include <atsreport/ValueRecords.h>
#include <atsreport/VariableQueries.h>
#include <atsreport/VectorQueries.h>
