// Reads a .mdb file with the npm package mdb-reader and writes what it sees as JSON, so a test
// can compare it with what was written. Usage: node read_mdb.mjs <module-dir> <mdb> <out.json>
// Values are tagged so nothing is lost on the way: doubles travel as the hex of their 8 bytes
// (keeps -0, NaN payloads and every bit), dates as milliseconds since 1970 as mdb-reader
// computes them.
import { createRequire } from "node:module";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [moduleDir, mdbPath, outPath] = process.argv.slice(2);
const require = createRequire(join(moduleDir, "resolver.cjs"));
const { default: MDBReader } = await import(pathToFileURL(require.resolve("mdb-reader")).href);

function doubleHex(v) {
    const b = Buffer.alloc(8);
    b.writeDoubleLE(v);
    return b.toString("hex");
}

function encode(value, type) {
    if (value === null) return null;
    switch (type) {
        case "double":
        case "float":
            return { f64: doubleHex(value) };
        case "datetime":
            return { ms: value.getTime() };
        default:
            return value; // booleans, integers, text
    }
}

const reader = new MDBReader(readFileSync(mdbPath));
const result = {
    password: reader.getPassword(),
    tables: [],
};
for (const name of reader.getTableNames()) {
    const table = reader.getTable(name);
    const columns = table.getColumns();
    const rows = table.getData().map((row) => columns.map((c) => encode(row[c.name], c.type)));
    result.tables.push({
        name,
        rowCount: table.rowCount,
        columns: columns.map((c) => ({ name: c.name, type: c.type, size: c.size })),
        rows,
    });
}
writeFileSync(outPath, JSON.stringify(result));
