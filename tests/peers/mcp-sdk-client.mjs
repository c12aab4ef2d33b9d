// Drives an MCP server over stdio with the official TypeScript SDK client:
// connect (initialize), list the tools, call each requested tool, and print
// one JSON object with what the server said.
//
//   node mcp-sdk-client.mjs <calls.json> <command> [args...]
//
// calls.json: [{"name": "...", "arguments": {...}}, ...]
import { readFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [, , callsFile, command, ...args] = process.argv;
const calls = JSON.parse(readFileSync(callsFile, "utf8"));

const transport = new StdioClientTransport({ command, args, env: { ...process.env }, stderr: "pipe" });
let serverStderr = "";
transport.stderr?.on("data", (chunk) => { serverStderr += chunk; });

const client = new Client({ name: "doduvadiv-peer-test", version: "1.0.0" });
await client.connect(transport);

const out = {
  serverVersion: client.getServerVersion(),
  capabilities: client.getServerCapabilities(),
  instructions: client.getInstructions(),
  tools: (await client.listTools()).tools,
  results: [],
};
await client.ping();
for (const call of calls) {
  const result = await client.callTool({ name: call.name, arguments: call.arguments ?? {} });
  out.results.push(result);
}
await client.close();
out.serverStderr = serverStderr;
process.stdout.write(JSON.stringify(out) + "\n");
