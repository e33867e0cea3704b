// The system's quit requests in the real application: signals before the page is ready,
// with nothing unsaved, and with unsaved changes, where the page must be asked and the
// process must keep running until the page itself calls exit_app.

import test from 'node:test';
import assert from 'node:assert/strict';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { APP, AppProcess, BOOTED, OUTPUT, screenshot, waitUntilNoApp } from './app.js';
import { Driver, waitFor } from './webdriver.js';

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
  await waitUntilNoApp();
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
  const driver = await Driver.start({ env });
  const session = await driver.newSession(wrapper, ['--automation']);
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
      await session.end();
      await driver.stop();
      await rm(dir, { recursive: true, force: true });
      await waitUntilNoApp();
    },
  };
}

/** Records every menu id the page receives, through the page's own bridge module. */
async function listenForMenuIds(session) {
  await session.executeAsync(`const done = arguments[0];
    window.e2eMenuIds = [];
    import('./bridge.js')
      .then((bridge) => bridge.onMenu((id) => window.e2eMenuIds.push(id)))
      .then(() => done(true));`);
}

function menuIds(session) {
  return session.execute('return window.e2eMenuIds');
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
    assert.deepEqual(app.diagnostics(), [
      GUARDED,
      'ACH: system quit request; frontend not ready, quitting',
    ]);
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
    assert.ok(lines.includes('ACH: system quit request; nothing unsaved, quitting'), lines.join('\n'));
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
    // Whatever the page does with the question, its exit_app is held back here, as if the
    // user had not answered yet; the test lets one through at the end.
    await app.session.execute(`const handler = window.webkit.messageHandlers.veradin;
      const post = handler.postMessage.bind(handler);
      window.e2eHeldExits = 0;
      window.e2eExit = () => post(JSON.stringify({ command: 'exit_app', args: {} }));
      handler.postMessage = (text) => {
        if (JSON.parse(text).command !== 'exit_app') return post(text);
        window.e2eHeldExits += 1;
        return new Promise(() => {});
      };`);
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
