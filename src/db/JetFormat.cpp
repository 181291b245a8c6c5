/*
 * Maps a column type code from a table definition to the name the desktop database shows for that
 * type; it is used only for listings.
 */
#include "db/JetFormat.h"

namespace db::jet {

const char* TypeName(int type) {
    // The int is cast to ColumnType unchecked, so codes without an enumerator, such as 0x0D or
    // 0x0E, reach the default.
    switch (static_cast<ColumnType>(type)) {
    case ColumnType::YesNo:
        return "Yes/No";
    case ColumnType::Byte:
        return "Byte";
    case ColumnType::Integer:
        return "Integer";
    case ColumnType::Long:
        return "Long";
    case ColumnType::Currency:
        return "Currency";
    case ColumnType::Single:
        return "Single";
    case ColumnType::Double:
        return "Double";
    case ColumnType::DateTime:
        return "Date/Time";
    case ColumnType::Binary:
        return "Binary";
    case ColumnType::Text:
        return "Text";
    case ColumnType::Ole:
        return "OLE Object";
    case ColumnType::Memo:
        return "Memo";
    case ColumnType::Guid:
        return "Replication ID";
    case ColumnType::Numeric:
        return "Decimal";
    // Every other code, including 0 and negative values, yields "Unknown".
    default:
        return "Unknown";
    }
}

} // namespace db::jet
