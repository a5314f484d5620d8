// The official MCP client library drives `zelkor_cli mcp` in a scratch folder:
// the handshake (server info, instructions, the protocol version echoed), the
// tool list with its schemas, zelkor_help, zelkor_run building and reading a
// model, a failing command, and ping.
// Usage: node mcp_sdk_client.mjs PATH_TO_ZELKOR_CLI
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const cli = process.argv[2];
assert.ok(cli, 'usage: node mcp_sdk_client.mjs PATH_TO_ZELKOR_CLI');

const dir = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'zelkor-mcp-sdk-')));
let failed = false;
try {
  const transport = new StdioClientTransport({ command: cli, args: ['mcp'], cwd: dir, stderr: 'pipe' });
  let stderr = '';
  transport.stderr.on('data', (chunk) => { stderr += chunk.toString(); });
  // The client hands the version the server answered to a transport that asks for it.
  let negotiated;
  transport.setProtocolVersion = (version) => { negotiated = version; };

  const client = new Client({ name: 'zelkor-peer-test', version: '1.0.0' });
  await client.connect(transport);
  assert.deepEqual(client.getServerVersion(), { name: 'zelkor', version: '1.1.0' });
  assert.deepEqual(client.getServerCapabilities(), { tools: {} });
  assert.equal(client.getInstructions(),
    'Tools that drive Zelkor, a building modeller: create, edit, inspect, import/export and render ' +
    '.zelk models. Call zelkor_help first for the command list; start a drawing with zelkor_run ' +
    '["new","--out","name.zelk"] and keep passing --in/--out that file.');
  assert.equal(negotiated, '2025-11-25');

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), ['zelkor_help', 'zelkor_run']);
  assert.deepEqual(tools[0].inputSchema, { type: 'object', properties: {}, additionalProperties: false });
  const run = tools[1].inputSchema;
  assert.equal(run.type, 'object');
  assert.deepEqual(Object.keys(run.properties), ['args', 'cwd', 'timeout_ms']);
  assert.deepEqual(run.properties.args.items, { type: 'string' });
  assert.equal(run.properties.args.minItems, 1);
  assert.equal(run.properties.timeout_ms.type, 'number');
  assert.deepEqual(run.required, ['args']);
  assert.equal(run.additionalProperties, false);
  assert.match(tools[1].description, /^Run one zelkor_cli command/);

  const help = await client.callTool({ name: 'zelkor_help', arguments: {} });
  assert.equal(help.isError, false);
  assert.equal(help.content.length, 1);
  assert.equal(help.content[0].type, 'text');
  assert.ok(help.content[0].text.startsWith('Zelkor CLI\n'), help.content[0].text.slice(0, 80));
  assert.ok(help.content[0].text.includes('  zelkor_cli mcp  # run as an MCP server'));

  const created = await client.callTool({ name: 'zelkor_run', arguments: { args: ['new', '--out', 'room.zelk'] } });
  assert.equal(created.isError, false, created.content[0].text);
  assert.ok(fs.statSync(path.join(dir, 'room.zelk')).isFile());

  const stats = await client.callTool({ name: 'zelkor_run', arguments: { args: ['stats', '--in', 'room.zelk'] } });
  const text = stats.content[0].text;
  assert.equal(stats.isError, false, text);
  assert.ok(text.startsWith(`$ zelkor_cli stats --in room.zelk\ncwd: ${dir}\n`), text);
  assert.ok(text.includes('exit code: 0'), text);
  assert.ok(text.includes('\n--- stdout ---\nempty=1 '), text);

  const failing = await client.callTool({ name: 'zelkor_run', arguments: { args: ['stats', '--in', 'missing.zelk'] } });
  assert.equal(failing.isError, true);
  assert.ok(failing.content[0].text.includes('\nexit code: 1\n'), failing.content[0].text);
  assert.ok(failing.content[0].text.includes('--- stderr ---\nFailed to load "missing.zelk"'));

  const refused = await client.callTool({ name: 'zelkor_run', arguments: { args: [] } });
  assert.equal(refused.isError, true);
  assert.equal(refused.content[0].text, '"args" must be a non-empty array of strings.');

  assert.deepEqual(await client.ping(), {});
  await client.close();
  assert.equal(stderr, `[zelkor-mcp] ready; commands run in ${dir}\n`);
  console.log('MCP client library: handshake, tools, calls and ping passed');
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
