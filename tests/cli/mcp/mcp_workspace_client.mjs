// `zelkor_cli mcp` keeps an agent inside its working folder, driven by the official MCP
// client library and by raw lines: paths outside the folders it works in (absolute, with
// "..", through a link, as "cwd", the bare model of load) are refused and nothing outside
// changes; writes over a program, a hidden file of a home, a pipe, a file of another kind
// (a project's script) and into a hidden folder (.git) are refused; calls run concurrently
// and are answered as each ends, ping meanwhile; a cancel ends its call's child; a
// duplicate id in flight and a message of another JSON-RPC version are refused; a client
// that goes in either order, SIGTERM and SIGKILL end every child. Everything happens in scratch folders:
// a workspace, a second folder as "outside", and a fake home.
// Usage: node mcp_workspace_client.mjs PATH_TO_ZELKOR_CLI
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync, spawn } from 'node:child_process';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const cli = process.argv[2];
assert.ok(cli, 'usage: node mcp_workspace_client.mjs PATH_TO_ZELKOR_CLI');

const scratch = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'zelkor-mcp-roots-')));
const work = path.join(scratch, 'work');
const outside = path.join(scratch, 'outside');
const extra = path.join(scratch, 'extra');
const home = path.join(scratch, 'home');
for (const d of [work, outside, extra, home]) fs.mkdirSync(d);

// A long call: a path trace that would take hours, ended by the test.
const longArgs = ['pathtrace', '--spp', '65536', '--size', '4096x4096', '--out', 'long-render'];

function listing(dir) {
  const out = [];
  const walk = (d) => {
    for (const name of fs.readdirSync(d).sort()) {
      const p = path.join(d, name);
      const st = fs.lstatSync(p);
      out.push(`${path.relative(dir, p)} ${st.size} ${st.mtimeMs}`);
      if (st.isDirectory()) walk(p);
    }
  };
  walk(dir);
  return out.join('\n');
}

function sha(file) {
  return crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
}

// The process ids whose parent is PID.
function childrenOf(pid) {
  const kids = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8'); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[1]) === pid) kids.push(Number(name));
  }
  return kids;
}

// True once PID has ended: gone, or a zombie that nobody has reaped yet (an orphan waits
// for whoever reaps orphans here).
function ended(pid) {
  let stat;
  try { stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8'); } catch { return true; }
  return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
}

function groupAlive(pgid) {
  try { process.kill(-pgid, 0); return true; } catch (e) { assert.equal(e.code, 'ESRCH'); return false; }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Waits until COND holds, looking every 20 ms for at most 60 s (a condition, not a timing).
async function until(cond, what) {
  for (let i = 0; i < 3000; ++i) {
    const v = cond();
    if (v) return v;
    await sleep(20);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// A server driven by raw lines.
class RawServer {
  constructor(cwd, env = {}) {
    this.proc = spawn(cli, ['mcp'], { cwd, env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'pipe'] });
    this.replies = [];
    this.exit = new Promise((resolve) => this.proc.on('exit', (code, signal) => resolve({ code, signal })));
    let buf = '';
    this.proc.stdout.on('data', (chunk) => {
      buf += chunk.toString();
      let lf;
      while ((lf = buf.indexOf('\n')) >= 0) {
        this.replies.push(JSON.parse(buf.slice(0, lf)));
        buf = buf.slice(lf + 1);
      }
    });
  }
  send(message) { this.sendRaw({ jsonrpc: '2.0', ...message }); }
  sendRaw(message) { this.proc.stdin.write(JSON.stringify(message) + '\n'); }
  call(id, args, more = {}) {
    this.send({ id, method: 'tools/call', params: { name: 'zelkor_run', arguments: { args, ...more } } });
  }
  reply(id) { return this.replies.find((r) => r.id === id); }
  async waitReply(id) { return until(() => this.reply(id), `the reply to ${id}`); }
  ids() { return this.replies.map((r) => r.id); }
  // The one child of the server running a path trace.
  async runningChild() {
    return until(() => {
      const kids = childrenOf(this.proc.pid).filter((k) => {
        try { return fs.readFileSync(`/proc/${k}/cmdline`, 'utf8').includes('pathtrace'); } catch { return false; }
      });
      return kids.length === 1 ? kids[0] : 0;
    }, 'the long call to start');
  }
}

let failed = false;
try {
  // Links out of the workspace, made by the test (an agent cannot make links).
  fs.writeFileSync(path.join(outside, 'secret.obj'), 'SECRET_TOKEN 1 2 3\n');
  fs.symlinkSync(outside, path.join(work, 'out-link'));
  fs.symlinkSync(path.join(outside, 'new.zelk'), path.join(work, 'dangling.zelk'));
  fs.mkdirSync(path.join(work, 'sub'));
  execFileSync('mkfifo', [path.join(work, 'fifo')]);
  const before = listing(outside);

  const transport = new StdioClientTransport({
    command: cli, args: ['mcp'], cwd: work, stderr: 'pipe',
    env: { ...process.env, ZELKOR_MCP_ROOTS: `${extra}::${path.join(scratch, 'missing')}`, HOME: home },
  });
  let stderr = '';
  transport.stderr.on('data', (chunk) => { stderr += chunk.toString(); });
  const client = new Client({ name: 'zelkor-roots-test', version: '1.0.0' });
  await client.connect(transport);
  const run = async (args, more = {}) => {
    const r = await client.callTool({ name: 'zelkor_run', arguments: { args, ...more } });
    return { isError: r.isError, text: r.content[0].text };
  };

  const roots = `("${work}", "${extra}")`;
  const refusals = [
    [['new', '--out', path.join(outside, 'a.zelk')], `--out "${path.join(outside, 'a.zelk')}"`],
    [['new', '--out', '../outside/b.zelk'], '--out "../outside/b.zelk"'],
    [['new', '--out', 'sub/../../outside/c.zelk'], '--out "sub/../../outside/c.zelk"'],
    [['new', '--out', 'out-link/d.zelk'], '--out "out-link/d.zelk"'],
    [['new', '--out', 'dangling.zelk'], '--out "dangling.zelk"'],
    [['import-obj', '--in', '../outside/secret.obj', '--out', 'x.zelk'], '--in "../outside/secret.obj"'],
    [['stats', '--in', 'out-link/secret.obj'], '--in "out-link/secret.obj"'],
    [['load', '../outside/secret.obj'], 'the model "../outside/secret.obj"'],
    // A flag word taken as the value of another flag still has its path checked.
    [['materials', '--name', '--in', path.join(outside, 'secret.obj')], `--in "${path.join(outside, 'secret.obj')}"`],
    // A command that reads its own flags.
    [['jpp', '--tool', 'thicken', '--value', '1', '--out', path.join(outside, 'j.zelk')], `--out "${path.join(outside, 'j.zelk')}"`],
  ];
  for (const [args, named] of refusals) {
    const r = await run(args);
    assert.equal(r.isError, true, r.text);
    assert.equal(r.text, `${named} lies outside the folders this server works in ${roots}; use a path inside them.`);
    assert.ok(!r.text.includes('SECRET_TOKEN'));
  }
  const cwdOut = await run(['new', '--out', 'e.zelk'], { cwd: outside });
  assert.equal(cwdOut.text, `"cwd" "${outside}" lies outside the folders this server works in ${roots}; use a path inside them.`);
  const cwdUp = await run(['new', '--out', 'e.zelk'], { cwd: '..' });
  assert.equal(cwdUp.isError, true, cwdUp.text);
  assert.equal(listing(outside), before);

  // Inside: the workspace, a relative cwd, the extra root.
  assert.equal((await run(['new', '--out', 'sub/../in.zelk'])).isError, false);
  assert.ok(fs.statSync(path.join(work, 'in.zelk')).isFile());
  const inSub = await run(['new', '--out', 'f.zelk'], { cwd: 'sub' });
  assert.equal(inSub.isError, false, inSub.text);
  assert.ok(fs.statSync(path.join(work, 'sub', 'f.zelk')).isFile());
  assert.equal((await run(['new', '--out', path.join(extra, 'g.zelk')])).isError, false);
  assert.equal((await run(['stats', '--in', path.join(extra, 'g.zelk')])).isError, false);
  // The files a command names itself inside an output folder keep to the same rules: no
  // write over a program there, none through a link out of the workspace.
  const rect = await run(['create-rect', '--at', '0,0,0', '--width', '2', '--depth', '2', '--in', 'in.zelk', '--out', 'rect.zelk']);
  assert.equal(rect.isError, false, rect.text);
  fs.mkdirSync(path.join(work, 'objdir'));
  fs.writeFileSync(path.join(work, 'objdir', 'export.obj'), '#!/bin/sh\n', { mode: 0o755 });
  fs.mkdirSync(path.join(work, 'linkdir'));
  fs.symlinkSync(path.join(outside, 'escaped.obj'), path.join(work, 'linkdir', 'export.obj'));
  for (const dir of ['objdir', 'linkdir']) {
    const r = await run(['export-obj', '--in', 'rect.zelk', '--out', dir]);
    assert.equal(r.isError, true, r.text);
  }
  assert.equal(fs.readFileSync(path.join(work, 'objdir', 'export.obj'), 'utf8'), '#!/bin/sh\n');
  const fine = await run(['export-obj', '--in', 'rect.zelk', '--out', 'sub']);
  assert.equal(fine.isError, false, fine.text);
  assert.ok(fs.readFileSync(path.join(work, 'sub', 'export.obj'), 'utf8').includes('\nf '));
  assert.equal(listing(outside), before);
  // A project folder: its script, its repository and a file of another kind stay as they
  // are, with a sentence naming the file and why; models, exports and new files are
  // written, also over files of their own kind.
  {
    const proj = path.join(work, 'proj');
    fs.mkdirSync(path.join(proj, 'scripts'), { recursive: true });
    fs.mkdirSync(path.join(proj, '.git'));
    fs.writeFileSync(path.join(proj, 'scripts', 'run.sh'), '#!/usr/bin/env bash\necho build\n', { mode: 0o644 });
    fs.writeFileSync(path.join(proj, '.git', 'config'), '[core]\n\trepositoryformatversion = 0\n');
    fs.writeFileSync(path.join(proj, 'shape.obj'), '# made elsewhere\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n');
    const kept = ['scripts/run.sh', '.git/config', 'shape.obj'].map((f) => [f, sha(path.join(proj, f)), fs.statSync(path.join(proj, f)).mode]);
    const own = '; the server writes over a file only with one of its own kind.';
    const hidden = '; the server does not write in hidden folders.';
    const refused = [
      [['materials', '--index', '0', '--rename', 'x;touch${IFS}PWNED;', '--in', 'rect.zelk', '--out', 'proj/scripts/run.sh'],
        '--out "proj/scripts/run.sh" is not a file of a kind the console writes (a model, a picture or an export, told by its extension)' + own],
      [['new', '--out', 'proj/.git/config'], '--out "proj/.git/config" lies in the hidden folder ".git"' + hidden],
      [['new', '--out', 'proj/.git/objects/m.zelk'], '--out "proj/.git/objects/m.zelk" lies in the hidden folder ".git"' + hidden],
      [['export-obj', '--in', 'rect.zelk', '--out', 'proj/.git'], '--out "proj/.git" lies in the hidden folder ".git"' + hidden],
    ];
    for (const [args, sentence] of refused) {
      const r = await run(args);
      assert.equal(r.isError, true, r.text);
      assert.equal(r.text, sentence);
    }
    // A model over an OBJ: the command runs, and its save is refused at the rename.
    const over = await run(['new', '--out', 'proj/shape.obj']);
    assert.equal(over.isError, true, over.text);
    assert.ok(over.text.includes('"proj/shape.obj" is an OBJ file, and the command would write something else over it' + own), over.text);
    for (const [f, digest, mode] of kept) {
      assert.equal(sha(path.join(proj, f)), digest, f);
      assert.equal(fs.statSync(path.join(proj, f)).mode, mode, f);
    }
    assert.deepEqual(fs.readdirSync(path.join(proj, '.git')), ['config']);
    assert.ok(!fs.readdirSync(proj).some((f) => f.startsWith('.shape.obj')), 'no temporary left');
    for (const args of [
      ['new', '--out', 'proj/m.zelk'], ['new', '--out', 'proj/m.zelk'],
      ['export-obj', '--in', 'rect.zelk', '--out', 'proj'], ['export-obj', '--in', 'rect.zelk', '--out', 'proj'],
      ['export-obj', '--in', 'rect.zelk', '--out', 'proj/scripts/again.obj'],
      ['new', '--out', 'proj/.hidden.zelk'],
    ]) {
      const r = await run(args);
      assert.equal(r.isError, false, r.text);
    }
    assert.ok(fs.readFileSync(path.join(proj, 'm.zelk'), 'utf8').startsWith('ZELKOR '));
    assert.ok(fs.readFileSync(path.join(proj, 'export.obj'), 'utf8').includes('\nf '));
    assert.ok(!fs.existsSync(path.join(work, 'PWNED')) && !fs.existsSync(path.join(proj, 'PWNED')));
  }
  const pipe = await run(['new', '--out', 'fifo']);
  assert.equal(pipe.text, '--out "fifo" is a pipe (FIFO); the server writes only regular files.');
  await client.close();
  assert.ok(stderr.includes(`ZELKOR_MCP_ROOTS: "${path.join(scratch, 'missing')}" is not a folder; left out.`), stderr);

  // A server started in the (fake) home, from a copy of the program placed there.
  const program = path.join(home, 'zelkor_cli');
  fs.copyFileSync(cli, program);
  fs.chmodSync(program, 0o755);
  fs.writeFileSync(path.join(home, '.bashrc'), '# shell start\n');
  fs.mkdirSync(path.join(home, '.config'));
  const homeBefore = listing(home);
  const programSha = sha(program);
  const homeTransport = new StdioClientTransport({ command: program, args: ['mcp'], cwd: home, stderr: 'pipe', env: { ...process.env, HOME: home } });
  const homeClient = new Client({ name: 'zelkor-home-test', version: '1.0.0' });
  await homeClient.connect(homeTransport);
  const homeRun = async (args) => {
    const r = await homeClient.callTool({ name: 'zelkor_run', arguments: { args } });
    return { isError: r.isError, text: r.content[0].text };
  };
  for (const [target, sentence] of [
    ['zelkor_cli', 'is an executable file; the server does not write over programs.'],
    [program, 'is an executable file; the server does not write over programs.'],
    ['.bashrc', 'is a hidden file or folder of a home folder; the server does not write there.'],
    ['.config/zelkor.zelk', 'is a hidden file or folder of a home folder; the server does not write there.'],
    ['.profile', 'is a hidden file or folder of a home folder; the server does not write there.'],
  ]) {
    const r = await homeRun(['materials', '--rename', '0', '--name', 'x;touch${IFS}pwned;', '--out', target]);
    assert.equal(r.isError, true, r.text);
    assert.equal(r.text, `--out "${target}" ${sentence}`);
  }
  assert.equal(listing(home), homeBefore);
  assert.equal(sha(program), programSha);
  // A hidden name deeper down is no start file of the home.
  fs.mkdirSync(path.join(home, 'project'));
  assert.equal((await homeRun(['new', '--out', 'project/.hidden.zelk'])).isError, false);
  assert.deepEqual(await homeClient.ping(), {});
  await homeClient.close();

  // Concurrent calls over raw lines: the long call first, a short one after it; the short
  // one and a ping are answered while the long one runs; the long one answers once its
  // child has been ended from outside.
  {
    const s = new RawServer(work, { ZELKOR_MCP_JOBS: '2' });
    s.call(1, longArgs);
    const child = await s.runningChild();
    s.send({ id: 2, method: 'ping' });
    s.call(3, ['new', '--out', 'short.zelk']);
    const short = await s.waitReply(3);
    assert.equal(short.result.isError, false, short.result.content[0].text);
    assert.ok(s.reply(2));
    assert.equal(s.reply(1), undefined);
    assert.ok(groupAlive(child), 'the long call still runs');
    process.kill(-child, 'SIGKILL');
    const long = await s.waitReply(1);
    assert.equal(long.result.isError, true);
    assert.ok(long.result.content[0].text.includes('\nexit code: 137'), long.result.content[0].text);
    assert.deepEqual(s.ids(), [2, 3, 1]);
    s.proc.stdin.end();
    assert.deepEqual(await s.exit, { code: 0, signal: null });
  }

  // One job slot: a call waits while another runs, ping does not; a cancel ends the
  // running call's child and that call gets no reply; the waiting call then runs.
  {
    const s = new RawServer(work, { ZELKOR_MCP_JOBS: '1' });
    s.call('long', longArgs);
    const child = await s.runningChild();
    s.call('queued', ['new', '--out', 'queued.zelk']);
    s.send({ id: 'p', method: 'ping' });
    await s.waitReply('p');
    assert.equal(s.reply('queued'), undefined);
    assert.ok(!fs.existsSync(path.join(work, 'queued.zelk')));
    s.send({ method: 'notifications/cancelled', params: { requestId: 'long', reason: 'test' } });
    const queued = await s.waitReply('queued');
    assert.equal(queued.result.isError, false);
    await until(() => !groupAlive(child), 'the cancelled child to end');
    s.send({ id: 'p2', method: 'ping' });
    await s.waitReply('p2');
    assert.equal(s.reply('long'), undefined);
    s.proc.stdin.end();
    assert.deepEqual(await s.exit, { code: 0, signal: null });
  }

  // In the protocol version that has batches, a batch that runs a tool is answered as one
  // array once its call has ended, and a ping sent after it is answered meanwhile.
  {
    const s = new RawServer(work);
    s.send({ id: 'init', method: 'initialize', params: { protocolVersion: '2025-03-26', capabilities: {}, clientInfo: { name: 'x', version: '1' } } });
    await s.waitReply('init');
    s.proc.stdin.write(JSON.stringify([
      { jsonrpc: '2.0', id: 'b1', method: 'tools/call', params: { name: 'zelkor_run', arguments: { args: ['new', '--out', 'batched.zelk'] } } },
      { jsonrpc: '2.0', id: 'b2', method: 'ping' },
    ]) + '\n');
    s.send({ id: 'after', method: 'ping' });
    const batch = await until(() => s.replies.find((r) => Array.isArray(r)), 'the batch reply');
    assert.deepEqual(batch.map((r) => r.id), ['b1', 'b2']);
    assert.equal(batch[0].result.isError, false, batch[0].result.content[0].text);
    assert.ok(s.reply('after'));
    assert.ok(fs.statSync(path.join(work, 'batched.zelk')).isFile());
    s.proc.stdin.end();
    assert.deepEqual(await s.exit, { code: 0, signal: null });
  }

  // A client that goes away altogether (both pipes closed) during a long call: the server
  // ends the child's group and exits; one that only ends its input still gets its answer.
  {
    const s = new RawServer(work);
    s.call(1, longArgs);
    const child = await s.runningChild();
    const closed = new Promise((resolve) => s.proc.stdout.once('close', resolve));
    s.proc.stdout.destroy();
    await closed;
    s.proc.stdin.end();
    assert.deepEqual(await s.exit, { code: 0, signal: null });
    assert.ok(!groupAlive(child), 'no child left after the client went');
  }
  {
    const s = new RawServer(work);
    s.call(1, ['new', '--out', 'after-end.zelk']);
    s.proc.stdin.end();
    assert.deepEqual(await s.exit, { code: 0, signal: null });
    await s.waitReply(1);
    assert.ok(fs.statSync(path.join(work, 'after-end.zelk')).isFile());
  }

  // The same in the other order: the input ends first (the call is still answered while
  // someone reads), then the reader goes.
  {
    const s = new RawServer(work);
    s.call(1, longArgs);
    const child = await s.runningChild();
    s.proc.stdin.end();
    const closed = new Promise((resolve) => s.proc.stdout.once('close', resolve));
    s.proc.stdout.destroy();
    await closed;
    assert.deepEqual(await s.exit, { code: 0, signal: null });
    assert.ok(!groupAlive(child), 'no child left after the client went');
  }

  // A request whose id is that of a call still in flight is refused, whatever its method,
  // and runs nothing; the string "7" is another id; once the call has answered, its id is
  // free again.
  {
    const s = new RawServer(work);
    s.call(7, longArgs);
    const child = await s.runningChild();
    s.call(7, ['new', '--out', 'dup.zelk']);
    s.send({ id: 7, method: 'ping' });
    s.call('7', ['new', '--out', 'other.zelk']);
    await s.waitReply('7');
    const refusals = await until(() => { const r = s.replies.filter((m) => m.id === 7); return r.length === 2 ? r : null; }, 'the refusals');
    for (const r of refusals) {
      assert.deepEqual(r.error, { code: -32600, message: 'Invalid Request: id 7 belongs to a request still in flight' });
    }
    assert.ok(!fs.existsSync(path.join(work, 'dup.zelk')));
    assert.ok(fs.existsSync(path.join(work, 'other.zelk')));
    process.kill(-child, 'SIGKILL');
    const long = await until(() => s.replies.find((m) => m.id === 7 && m.result), 'the long call\'s answer');
    assert.ok(long.result.content[0].text.includes('\nexit code: 137'));
    s.send({ id: 7, method: 'ping' });
    await until(() => s.replies.filter((m) => m.id === 7).length === 4, 'the ping');
    assert.deepEqual(s.replies.filter((m) => m.id === 7)[3].result, {});
    s.proc.stdin.end();
    assert.deepEqual(await s.exit, { code: 0, signal: null });
  }

  // Only JSON-RPC 2.0: another version, or none, is an invalid request and runs nothing.
  {
    const s = new RawServer(work);
    const call = { method: 'tools/call', params: { name: 'zelkor_run', arguments: { args: ['new', '--out', 'v.zelk'] } } };
    s.sendRaw({ jsonrpc: '1.0', id: 'old', ...call });
    s.sendRaw({ id: 'none', ...call });
    for (const id of ['old', 'none']) {
      const r = await s.waitReply(id);
      assert.deepEqual(r.error, { code: -32600, message: 'Invalid Request: "jsonrpc" must be "2.0"' });
    }
    s.send({ id: 'p', method: 'ping' });
    await s.waitReply('p');
    assert.ok(!fs.existsSync(path.join(work, 'v.zelk')));
    s.proc.stdin.end();
    assert.deepEqual(await s.exit, { code: 0, signal: null });
  }

  // SIGKILL, which the server cannot see coming: the kernel ends its children with it.
  {
    const s = new RawServer(work);
    s.call(1, longArgs);
    const child = await s.runningChild();
    s.proc.kill('SIGKILL');
    assert.equal((await s.exit).signal, 'SIGKILL');
    await until(() => ended(child), 'the child to end with the killed server');
  }

  // SIGTERM during a long call: the server ends by the signal and leaves nothing of the
  // child's process group running. The same for SIGHUP and SIGINT.
  for (const signal of ['SIGTERM', 'SIGHUP', 'SIGINT']) {
    const s = new RawServer(work);
    s.call(1, longArgs);
    const child = await s.runningChild();
    assert.ok(groupAlive(child));
    s.proc.kill(signal);
    const end = await s.exit;
    assert.equal(end.signal, signal);
    assert.ok(!groupAlive(child), `no child left after ${signal}`);
    assert.equal(s.reply(1), undefined);
  }
  console.log('MCP workspace: confined paths, protected writes, concurrent calls, cancel and signals passed');
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
