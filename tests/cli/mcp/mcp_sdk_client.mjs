// The official MCP client library drives `zelkor_cli mcp` in a scratch folder:
// the handshake (server info, instructions, the protocol version echoed), the
// tool list with its schemas, zelkor_help, zelkor_run building and reading a
// model, a failing command, and ping; writes that would replace a file whose bytes do not
// show the kind being written (a script named as a Targa picture, as an OBJ or as a glTF
// buffer) or make a folder in a hidden one, each refused with nothing changed and no folder
// made; then hostile envelopes sent raw, their replies read by the library's own line
// reader and checked against its schema, and words after "mcp" refused.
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

  // A call refused for its paths changes no file and makes no folder.
  const box = await client.callTool({ name: 'zelkor_run', arguments: { args: ['create-rect', '--at', '0,0,0', '--width', '2', '--depth', '2', '--in', 'room.zelk', '--out', 'box.zelk'] } });
  assert.equal(box.isError, false, box.content[0].text);
  const script = '#!/bin/sh\necho built\n';
  fs.writeFileSync(path.join(dir, 'art.tga'), script);
  fs.mkdirSync(path.join(dir, 'exp1'));
  fs.writeFileSync(path.join(dir, 'exp1', 'export.obj'), script);
  fs.writeFileSync(path.join(dir, 'notes.obj'), '# notes\nmake all\n');
  fs.mkdirSync(path.join(dir, 'gl'));
  fs.writeFileSync(path.join(dir, 'gl', 'export.gltf.bin'), script);
  fs.mkdirSync(path.join(dir, 'proj', '.git'), { recursive: true });
  const tree = () => {
    const out = [];
    const walk = (d) => {
      for (const name of fs.readdirSync(d).sort()) {
        const p = path.join(d, name);
        const st = fs.lstatSync(p);
        out.push(`${path.relative(dir, p)} ${st.isDirectory() ? 'dir' : fs.readFileSync(p, 'utf8')}`);
        if (st.isDirectory()) walk(p);
      }
    };
    walk(dir);
    return out;
  };
  const before = tree();
  const own = '; the server writes over a file only with one of its own kind.';
  const hidden = '; the server does not write in hidden folders.';
  const writes = [
    [{ args: ['new', '--out', 'art.tga'] },
      '--out "art.tga" cannot be told by its bytes to be a Targa picture (the kind carries no mark)' + own],
    [{ args: ['still', '--in', 'box.zelk', '--out', 'art.tga'] },
      '--out "art.tga" cannot be told by its bytes to be a Targa picture (the kind carries no mark)' + own],
    [{ args: ['new', '--out', 'notes.obj'] },
      '--out "notes.obj" is not an OBJ file (a line is neither blank, a comment nor an OBJ statement)' + own],
    [{ args: ['export-obj', '--in', 'box.zelk', '--out', 'exp1'] },
      'Failed to export OBJ "exp1/export.obj": "exp1/export.obj" is not an OBJ file (a line is neither blank, a comment nor an OBJ statement)' + own],
    [{ args: ['export-gltf', '--in', 'box.zelk', '--out', 'gl'] },
      '"gl/export.gltf.bin" cannot be told by its bytes to be a glTF buffer (the kind carries no mark)' + own],
    [{ args: ['still', '--in', '../../box.zelk'], cwd: 'proj/.git' }, 'lies in the hidden folder ".git"' + hidden],
    [{ args: ['still', '--in', 'box.zelk', '--out', 'newhid/.x'] }, 'lies in the hidden folder ".x"' + hidden],
    [{ args: ['import-skp', '--in', 'box.zelk', '--out', 'skphid/.y'] }, '"skphid/.y" lies in the hidden folder ".y"' + hidden],
    [{ args: ['export-obj', '--in', 'box.zelk', '--out', 'deep/.cache/out'] },
      '--out "deep/.cache/out" lies in the hidden folder ".cache"' + hidden],
  ];
  for (const [args, sentence] of writes) {
    const r = await client.callTool({ name: 'zelkor_run', arguments: args });
    assert.equal(r.isError, true, r.content[0].text);
    assert.ok(r.content[0].text.includes(sentence), `${JSON.stringify(args)}: ${r.content[0].text}`);
  }
  assert.deepEqual(tree(), before);
  // New files and files of the written kind are still written.
  const again = await client.callTool({ name: 'zelkor_run', arguments: { args: ['export-obj', '--in', 'box.zelk', '--out', 'exp2'] } });
  assert.equal(again.isError, false, again.content[0].text);
  const twice = await client.callTool({ name: 'zelkor_run', arguments: { args: ['export-obj', '--in', 'box.zelk', '--out', 'exp2'] } });
  assert.equal(twice.isError, false, twice.content[0].text);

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
  // Lines no JSON-RPC library would send: an id that is not UTF-8, a line opened by a
  // byte-order mark, params that are not an object, a line that is not JSON.
  const bytes = [
    Buffer.from([...Buffer.from('{"jsonrpc":"2.0","id":"a'), 0xff, ...Buffer.from('","method":"ping"}')]),
    Buffer.from([0xef, 0xbb, 0xbf, ...Buffer.from('{"jsonrpc":"2.0","id":"bom","method":"ping"}')]),
    Buffer.from('{"jsonrpc":"2.0","id":"p","method":"tools/call","params":[]}'),
    Buffer.from('{"jsonrpc":"2.0","id":"q","method":"initialize","params":"2025-06-18"}'),
    Buffer.from('{"jsonrpc":"2.0","id":"r","method":"ping",'),
  ];
  const input = Buffer.concat([Buffer.from(lines.join('\n') + '\n'), ...bytes.flatMap((b) => [b, Buffer.from('\n')])]);
  const raw = spawnSync(cli, ['mcp'], { cwd: dir, input });
  assert.equal(raw.status, 0);
  const replies = raw.stdout.toString().split('\n').filter((l) => l !== '');
  assert.equal(replies.length, 14, replies.join('\n'));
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
  // Each malformed line gets its code: parse errors with id null, invalid params with the id.
  const expected = [
    [null, -32700, 'Parse error: at byte 24: not valid UTF-8'],
    ['bom', null, null],
    ['p', -32602, 'Invalid params: "params" of tools/call must be an object, not an array'],
    ['q', -32602, 'Invalid params: "params" of initialize must be an object, not a string'],
    [null, -32700, null],
  ];
  for (const [i, [id, code, message]] of expected.entries()) {
    // The replies that name a request go through the library's reader and schema; one
    // with id null (what JSON-RPC gives when the request could not be read) its schema
    // does not take, so it is read as plain JSON.
    let m;
    if (id === null) {
      m = JSON.parse(replies[9 + i]);
    } else {
      const reader = new ReadBuffer();
      reader.append(Buffer.from(replies[9 + i] + '\n'));
      m = reader.readMessage();
    }
    assert.equal(m.id, id, JSON.stringify(m));
    if (code === null) {
      assert.ok(isJSONRPCResultResponse(m), JSON.stringify(m));
      assert.deepEqual(m.result, {});
      continue;
    }
    assert.equal(m.error.code, code, JSON.stringify(m));
    if (message !== null) assert.equal(m.error.message, message);
    else assert.match(m.error.message, /^Parse error: at byte \d+: /);
    if (id !== null) assert.ok(isJSONRPCErrorResponse(m), JSON.stringify(m));
  }

  // "mcp" takes no words: the first is refused, and no server starts.
  const stray = spawnSync(cli, ['mcp', 'stray', '-v', '--in', 'x'], { cwd: dir, input: lines[0] + '\n', encoding: 'utf8' });
  assert.equal(stray.status, 1);
  assert.equal(stray.stdout, '');
  assert.equal(stray.stderr, 'mcp: unknown argument stray (see zelkor_cli with no arguments)\n');
  console.log('MCP client library: handshake, tools, calls, ping and raw envelopes passed');
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
