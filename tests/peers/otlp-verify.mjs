// Checks captured OTLP/HTTP JSON log export bodies against the collector's own
// message classes: each file must pass `verify`, and survive a round trip
// through fromObject, encode and decode with its records, bodies and attributes.
// Usage: node otlp-verify.mjs BODY.json...   (exit 0: all good; 1: a reason per bad file)
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";

const require = createRequire(import.meta.url);
const root = require("@opentelemetry/otlp-transformer/build/src/generated/root.js");
const Request = root.opentelemetry.proto.collector.logs.v1.ExportLogsServiceRequest;
const Long = require("protobufjs/minimal").util.Long;

// The JSON form writes 64-bit integers as decimal strings; the message classes
// take them as Longs. Anything else in those fields is left for verify to refuse.
const longFields = new Set(["timeUnixNano", "observedTimeUnixNano", "intValue"]);
function withLongs(value, key) {
  if (Array.isArray(value)) return value.map((v) => withLongs(v));
  if (value && typeof value === "object")
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, withLongs(v, k)]));
  if (longFields.has(key) && typeof value === "string" && /^-?[0-9]+$/.test(value))
    return Long.fromString(value, key !== "intValue");
  return value;
}

function records(message) {
  const out = [];
  for (const resource of message.resourceLogs ?? [])
    for (const scope of resource.scopeLogs ?? []) out.push(...(scope.logRecords ?? []));
  return out;
}

let bad = 0;
for (const file of process.argv.slice(2)) {
  const problems = [];
  let json;
  try {
    json = JSON.parse(readFileSync(file, "utf8"));
  } catch (e) {
    problems.push(`not JSON: ${e.message}`);
  }
  if (json !== undefined) {
    const reason = Request.verify(withLongs(json));
    if (reason) problems.push(`verify: ${reason}`);
    try {
      const message = Request.fromObject(json);
      const again = Request.decode(Request.encode(message).finish());
      const before = records(json), after = records(Request.toObject(again, { longs: String }));
      if (before.length === 0) problems.push("no log records");
      if (after.length !== before.length) problems.push(`round trip kept ${after.length} of ${before.length} records`);
      before.forEach((record, i) => {
        const back = after[i];
        if (!back) return;
        if (String(record.timeUnixNano) !== String(back.timeUnixNano)) problems.push(`record ${i}: time changed`);
        if ((record.body?.stringValue ?? null) !== (back.body?.stringValue ?? null)) problems.push(`record ${i}: body changed`);
        if ((record.attributes ?? []).length !== (back.attributes ?? []).length) problems.push(`record ${i}: attributes lost`);
        if ((record.severityNumber ?? 0) !== (back.severityNumber ?? 0)) problems.push(`record ${i}: severity changed`);
      });
    } catch (e) {
      problems.push(`round trip: ${e.message}`);
    }
  }
  if (problems.length) {
    bad++;
    console.log(`${file}: ${problems.join("; ")}`);
  }
}
process.exit(bad ? 1 : 0);
