// The official MCP client library drives `zelkor_cli mcp` in a scratch folder:
// the handshake (server info, instructions, the protocol version echoed), the
// tool list with its schemas, zelkor_help, zelkor_run building and reading a
// model, a failing command, and ping; then hostile envelopes sent raw, their
// replies read by the library's own line reader and checked against its schema.
// Usage: node mcp_sdk_client.mjs PATH_TO_ZELKOR_CLI
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { spawnSync } from 'node:child_process';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { ReadBuffer } from '@modelcontextprotocol/sdk/shared/stdio.js';
import { isJSONRPCErrorResponse, isJSONRPCResultResponse } from '@modelcontextprotocol/sdk/types.js';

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
  // The server gives the program's one version, the one --version prints.
  const printed = spawnSync(cli, ['--version'], { encoding: 'utf8' }).stdout;
  const version = /^zelkor_cli (\S+)\n$/.exec(printed);
  assert.ok(version, `--version printed ${JSON.stringify(printed)}`);
  assert.deepEqual(client.getServerVersion(), { name: 'zelkor', version: version[1] });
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

  // Hostile envelopes, sent raw in one session. Replies the protocol owes come back in
  // order; notifications (a tools/call among them) get none and run nothing.
  const lines = [
    '{"jsonrpc":"2.0","id":"s-1","method":"ping"}',
    '{"jsonrpc":"2.0","id":12345678901234567890,"method":"ping"}',
    '{"jsonrpc":"2.0","method":"tools/call","params":{"name":"zelkor_run","arguments":{"args":["new","--out","notified.zelk"]}}}',
    'null',
    '[]',
    '{"jsonrpc":"2.0","id":true,"method":"ping"}',
    '{"jsonrpc":"2.0","id":7,"method":"initialize","params":{"protocolVersion":"1999-01-01","capabilities":{},"clientInfo":{"name":"x","version":"1"}}}',
    '{"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"zelkor_run","arguments":{"args":["stats"],"timeout_ms":0.5}}}',
    '{"jsonrpc":"2.0","id":9,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"x","version":"1"}}}',
    '[{"jsonrpc":"2.0","id":10,"method":"ping"},{"jsonrpc":"2.0","method":"ping"},{"jsonrpc":"2.0","id":"b","method":"nope"}]',
  ];
  const raw = spawnSync(cli, ['mcp'], { cwd: dir, input: lines.join('\n') + '\n' });
  assert.equal(raw.status, 0);
  const replies = raw.stdout.toString().split('\n').filter((l) => l !== '');
  assert.equal(replies.length, 9, replies.join('\n'));
  // Replies that name a request go through the library's reader and schema.
  const reader = new ReadBuffer();
  reader.append(Buffer.from([replies[0], replies[5], replies[6], replies[7]].join('\n') + '\n'));
  const pong = reader.readMessage();
  assert.ok(isJSONRPCResultResponse(pong));
  assert.equal(pong.id, 's-1');
  const unknownVersion = reader.readMessage();
  assert.equal(unknownVersion.id, 7);
  assert.equal(unknownVersion.result.protocolVersion, "2025-06-18");
  const refusedTimeout = reader.readMessage();
  assert.equal(refusedTimeout.result.isError, true);
  assert.equal(refusedTimeout.result.content[0].text,
    '"timeout_ms" must be a number of milliseconds from 1 to below 4000000000.');
  assert.equal(reader.readMessage().result.protocolVersion, '2025-03-26');
  // A 20-digit id comes back digit for digit (the text, as a double would lose it).
  assert.ok(replies[1].includes('"id":12345678901234567890,'), replies[1]);
  for (const [i, reason] of [[2, 'a message must be a JSON object, not null'],
    [3, 'MCP protocol version 2025-06-18 has no batches; send one message per line'],
    [4, '"id" must be a string or a number, not a boolean']]) {
    const e = JSON.parse(replies[i]);
    assert.equal(e.id, null);
    assert.equal(e.error.code, -32600);
    assert.equal(e.error.message, `Invalid Request: ${reason}`);
  }
  // In 2025-03-26 a batch is answered as one array, the notification left out.
  const batch = JSON.parse(replies[8]);
  assert.equal(batch.length, 2, replies[8]);
  assert.ok(isJSONRPCResultResponse(batch[0]));
  assert.equal(batch[0].id, 10);
  assert.ok(isJSONRPCErrorResponse(batch[1]));
  assert.equal(batch[1].id, 'b');
  assert.equal(batch[1].error.code, -32601);
  assert.ok(!fs.existsSync(path.join(dir, 'notified.zelk')));
  console.log('MCP client library: handshake, tools, calls, ping and raw envelopes passed');
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
