// The reference for bench/mcp_client: the official TypeScript SDK client
// calls "echo" on a stdio server, first one call at a time and then with
// `inFlight` calls outstanding, and prints the latency of every call (ms).
//
//   node mcp-echo-bench.mjs <calls> <inFlight> <command> [args...]
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [, , callsText, inFlightText, command, ...args] = process.argv;
const calls = Number(callsText);
const inFlight = Number(inFlightText);

const transport = new StdioClientTransport({ command, args, env: { ...process.env }, stderr: "ignore" });
const client = new Client({ name: "doduvadiv-bench", version: "1.0.0" });
await client.connect(transport);

async function timed(i) {
  const start = process.hrtime.bigint();
  await client.callTool({ name: "echo", arguments: { message: `call ${i}` } });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

await timed(-1); // warm-up
const sequential = [];
for (let i = 0; i < calls; i++) sequential.push(await timed(i));

const parallel = [];
let next = 0;
async function worker() {
  while (next < calls) parallel.push(await timed(next++));
}
await Promise.all(Array.from({ length: inFlight }, worker));

await client.close();
process.stdout.write(JSON.stringify({ sequential, parallel }) + "\n");
