// Reads a .mdb file with the npm package mdb-reader and writes every user table as JSON, so the
// adaptor's values can be compared with an independent reader's.
// Usage: node read_with_mdb_reader.mjs <module-dir> <mdb> <out.json> [password]
// Tags keep values exact: doubles and floats as the hex of their 8 bytes, dates as milliseconds
// since 1970 as mdb-reader computes them, binary data as hex; currency stays mdb-reader's text.
import { createRequire } from "node:module";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [moduleDir, mdbPath, outPath, password] = process.argv.slice(2);
const require = createRequire(join(moduleDir, "resolver.cjs"));
const { default: MDBReader } = await import(pathToFileURL(require.resolve("mdb-reader")).href);

function encode(value, type) {
    if (value === null || value === undefined) return null;
    if (type === "double" || type === "float") {
        const b = Buffer.alloc(8);
        b.writeDoubleLE(value);
        return { f64: b.toString("hex") };
    }
    if (value instanceof Date) return { ms: value.getTime() };
    if (Buffer.isBuffer(value)) return { hex: value.toString("hex") };
    if (typeof value === "bigint") return { big: value.toString() };
    return value;
}

const reader = new MDBReader(readFileSync(mdbPath), password ? { password } : {});
const result = { password: reader.getPassword(), tables: [] };
for (const name of reader.getTableNames()) {
    const table = reader.getTable(name);
    const columns = table.getColumns();
    result.tables.push({
        name,
        columns: columns.map((c) => ({ name: c.name, type: c.type })),
        rows: table.getData().map((row) => columns.map((c) => encode(row[c.name], c.type))),
    });
}
writeFileSync(outPath, JSON.stringify(result));
