// The system's quit requests in the real application: signals before the page is ready,
// with nothing unsaved, and with unsaved changes, where the page must be asked and the
// process must keep running until the page itself calls exit_app.

import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

import {
  APP,
  AppProcess,
  BOOTED,
  OUTPUT,
  pressInWindow,
  screenshot,
  startApp,
  visibleWindows,
  waitUntilNoApp,
} from './app.js';
import { waitFor } from './webdriver.js';

const GUARDED = "ACH: system quit guard on SIGTERM, SIGINT, SIGHUP and the session's end";
const ASKING = 'ACH: system quit request; asking the frontend';

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/**
 * The application under WebDriver, started through a small wrapper that records its
 * process id, its standard error and its exit status, which WebDriver keeps to itself.
 */
async function startDriven(env = process.env) {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-quit-'));
  const wrapper = path.join(dir, 'app.sh');
  await writeFile(
    wrapper,
    `#!/bin/sh
"${APP}" "$@" 2>"${dir}/stderr" &
echo $! >"${dir}/pid"
wait $!
echo $? >"${dir}/status.tmp" && mv "${dir}/status.tmp" "${dir}/status"
`,
  );
  await chmod(wrapper, 0o755);
  const { session, stop } = await startApp({ env, program: wrapper });
  const pid = Number(await readFile(path.join(dir, 'pid'), 'utf8'));
  const read = (name) => readFile(path.join(dir, name), 'utf8').catch(() => null);
  return {
    session,
    pid,
    async diagnostics() {
      return ((await read('stderr')) ?? '').split('\n').filter((line) => line.startsWith('ACH: '));
    },
    async exitStatus() {
      const text = await waitFor(() => read('status'), { what: 'the application to end' });
      return Number(text);
    },
    async close() {
      if (alive(pid)) process.kill(pid, 'SIGKILL');
      await stop();
      await rm(dir, { recursive: true, force: true });
    },
  };
}

/** Records every menu id the page receives, through the page's own bridge module. */
async function listenForMenuIds(session) {
  await session.executeAsync(`const done = arguments[0];
    window.e2eMenuIds = [];
    import('./control/bridge.js')
      .then((bridge) => bridge.onMenu((id) => window.e2eMenuIds.push(id)))
      .then(() => done(true));`);
}

function menuIds(session) {
  return session.execute('return window.e2eMenuIds');
}

/** Whatever the page does with the question, its exit_app is held back, as if the user had
 * not answered yet; `window.e2eExit()` sends one through. */
async function holdExits(session) {
  await session.execute(`const handler = window.webkit.messageHandlers.veradin;
    const post = handler.postMessage.bind(handler);
    window.e2eExit = () => post(JSON.stringify({ command: 'exit_app', args: {} }));
    handler.postMessage = (text) =>
      JSON.parse(text).command === 'exit_app' ? new Promise(() => {}) : post(text);`);
}

/** Visible X windows titled "Veradin": the main window and the message dialog. */
const veradinWindows = () => visibleWindows('--name', '^Veradin$');

/** tools/fake_session_manager.py on the test's session bus, its report lines collected. */
class SessionManager {
  constructor() {
    const script = fileURLToPath(new URL('./tools/fake_session_manager.py', import.meta.url));
    this.lines = [];
    this.child = spawn('/usr/bin/python3', [script], { stdio: ['pipe', 'pipe', 'inherit'] });
    createInterface({ input: this.child.stdout }).on('line', (line) => this.lines.push(line));
    this.exited = new Promise((resolve) => this.child.once('exit', resolve));
  }

  waitForLine(match, what = String(match)) {
    const test = typeof match === 'string' ? (line) => line === match : (line) => match.test(line);
    return waitFor(() => this.lines.find(test), { what });
  }

  /** Asks every registered client whether the session may end, as a logout does. */
  queryEnd() {
    this.child.stdin.write('query-end\n');
  }

  async stop() {
    this.child.stdin.end();
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill('SIGTERM');
    }
    await this.exited;
  }
}

test('a signal before the page is ready ends the application at once', async () => {
  await waitUntilNoApp();
  const app = new AppProcess();
  try {
    await app.waitForLine(GUARDED);
    app.child.kill('SIGTERM');
    const { code, signal } = await app.exited;
    assert.deepEqual({ code, signal }, { code: 0, signal: null });
    // Unsaved starts true, but there is no page yet that could answer.
    const [renderer, ...rest] = app.diagnostics();
    assert.match(renderer, /^ACH: renderer: /);
    assert.deepEqual(rest, [GUARDED, 'ACH: system quit request; frontend not ready, quitting']);
  } finally {
    await app.stop();
  }
});

test('a signal after the page reported nothing unsaved ends it with status 0', async () => {
  const app = await startDriven();
  try {
    await app.session.executeAsync(BOOTED);
    assert.deepEqual(await app.session.invoke('set_unsaved', { unsaved: false }), {
      ok: true,
      value: null,
    });
    process.kill(app.pid, 'SIGTERM');
    assert.equal(await app.exitStatus(), 0);
    const lines = await app.diagnostics();
    assert.ok(
      lines.includes('ACH: system quit request; nothing unsaved, quitting'),
      lines.join('\n'),
    );
    assert.ok(!lines.includes(ASKING));
  } finally {
    await app.close();
  }
});

test('with unsaved changes every signal asks the page and the application keeps running', async () => {
  const app = await startDriven();
  try {
    await app.session.executeAsync(BOOTED);
    await listenForMenuIds(app.session);
    await holdExits(app.session);
    assert.deepEqual(await app.session.invoke('set_unsaved', { unsaved: true }), {
      ok: true,
      value: null,
    });

    for (const [signal, count] of [
      ['SIGTERM', 1],
      ['SIGHUP', 2], // a second request while the page is asking asks again
      ['SIGINT', 3],
    ]) {
      process.kill(app.pid, signal);
      const ids = await waitFor(
        async () => {
          const seen = await menuIds(app.session);
          return seen.length === count && seen;
        },
        { what: `close-requested number ${count}` },
      );
      assert.deepEqual(ids, Array(count).fill('close-requested'));
    }
    // Still running and still serving the page.
    assert.ok(alive(app.pid));
    assert.equal((await app.session.invoke('new_project')).ok, true);
    const lines = await app.diagnostics();
    assert.deepEqual(
      lines.filter((line) => line.includes('system quit request')),
      [ASKING, ASKING, ASKING],
    );

    await mkdir(OUTPUT, { recursive: true });
    await screenshot(path.join(OUTPUT, 'quit-guard-asking.png'));

    // The page decides: its exit_app ends the process with status 0.
    await app.session.execute('window.e2eExit(); return true;').catch(() => {});
    assert.equal(await app.exitStatus(), 0);
    assert.equal((await app.diagnostics()).at(-1), 'ACH: exit_app');
  } finally {
    await app.close();
  }
});

test('the end of the session asks the page and holds the logout meanwhile', async () => {
  const manager = new SessionManager();
  let app;
  try {
    await manager.waitForLine('ready');
    app = await startDriven();
    await manager.waitForLine('register org.veradin.Veradin');
    await app.session.executeAsync(BOOTED);
    await listenForMenuIds(app.session);
    await holdExits(app.session);
    await app.session.invoke('set_unsaved', { unsaved: true });

    manager.queryEnd();
    // GTK answers the query itself; what holds the logout is the inhibit (flag 1).
    await manager.waitForLine('inhibit 1 There are unsaved changes');
    await manager.waitForLine(/^response /, 'the answer to the end of the session');
    await waitFor(async () => (await menuIds(app.session)).length === 1, {
      what: 'close-requested',
    });
    assert.deepEqual(await menuIds(app.session), ['close-requested']);
    assert.ok(alive(app.pid));
    assert.ok((await app.diagnostics()).includes(ASKING));

    // Once nothing is unsaved, the next end of the session ends the application.
    await app.session.invoke('set_unsaved', { unsaved: false });
    manager.queryEnd();
    assert.equal(await app.exitStatus(), 0);
    assert.ok(
      (await app.diagnostics()).includes('ACH: system quit request; nothing unsaved, quitting'),
    );
  } finally {
    await app?.close();
    await manager.stop();
  }
});

test("the page's discard question decides: Escape keeps the application, Discard ends it", async () => {
  const app = await startDriven();
  try {
    await app.session.executeAsync(BOOTED);
    await holdExits(app.session);
    // What a page with unsaved work does with close-requested: ask, and end only on Discard.
    await app.session.executeAsync(`const done = arguments[0];
      window.e2eAnswers = [];
      import('./control/bridge.js')
        .then((bridge) => bridge.onMenu(async (id) => {
          if (id !== 'close-requested') return;
          const discard = await bridge.invoke('confirm_discard', { message: 'Discard unsaved changes?' });
          window.e2eAnswers.push(discard);
          if (discard) window.e2eExit();
        }))
        .then(() => done(true));`);
    await app.session.invoke('set_unsaved', { unsaved: true });
    let main;
    await waitFor(async () => ([main] = await veradinWindows()).length === 1, {
      what: 'the main window',
    });
    const question = () =>
      waitFor(async () => (await veradinWindows()).find((id) => id !== main), {
        what: 'the discard question',
      });
    const answers = (count) =>
      waitFor(
        async () => {
          const seen = await app.session.execute('return window.e2eAnswers');
          return seen.length === count && seen;
        },
        { what: `answer number ${count}` },
      );

    process.kill(app.pid, 'SIGTERM');
    await mkdir(OUTPUT, { recursive: true });
    await pressInWindow(await question(), 'Escape');
    assert.deepEqual(await answers(1), [false]);
    assert.ok(alive(app.pid));

    process.kill(app.pid, 'SIGTERM');
    const dialog = await question();
    await screenshot(path.join(OUTPUT, 'quit-guard-question.png'));
    // Cancel is the default button; Discard is the next one.
    await pressInWindow(dialog, 'Tab', 'Return');
    // Only a true answer sends exit_app, so the end itself is the answer.
    assert.equal(await app.exitStatus(), 0);
    const lines = await app.diagnostics();
    assert.deepEqual(
      lines.filter((line) => line.includes('quit request')),
      [ASKING, ASKING],
    );
    assert.equal(lines.at(-1), 'ACH: exit_app');
  } finally {
    await app.close();
  }
});
