// Faults that must neither freeze the window nor cost work, in the real application: the
// window's web process killed with unsaved work (the page comes back with it; killed again
// at once, the window says so natively and closes keeping the draft), and a command whose
// reply never comes (e2e_lost_reply), after which Save and Quit still work.

import test from 'node:test';
import assert from 'node:assert/strict';
import { chmod, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { execFile } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import {
  descendants,
  APP,
  BOOTED,
  CLI,
  deliverMenu,
  OUTPUT,
  click,
  mainWindow,
  pageState,
  pressInWindow,
  screenshot,
  texts,
  visibleWindows,
  waitUntilNoApp,
} from './app.js';
import { draftFiles, freshHome, press } from './fresh-app.js';
import { evidenceRecord, matrixRecord, projectRecord } from '../../app/page/tests/fixtures.js';
import { Driver, waitFor } from './webdriver.js';

const run = promisify(execFile);
const LOST_REPLY_APP = process.env.VERADIN_LOST_REPLY_APP;
const PAGE_TEXT = fileURLToPath(new URL('./tools/page_text.py', import.meta.url));

/** The page's text and cell names from the accessibility tree, or null before it is there. */
async function pageText(home) {
  try {
    return JSON.parse(
      (await run('/usr/bin/python3', [PAGE_TEXT], { env: readerEnv(home) })).stdout,
    );
  } catch {
    return null;
  }
}

/** The environment of `home` with the accessibility bridge on, as on a user's desktop. */
function readerEnv(home) {
  const env = { ...process.env, ...home };
  delete env.NO_AT_BRIDGE;
  return env;
}
const DIGIT_VERY_EXPECTED = '5';

function project() {
  const row = (n) => evidenceRecord(n, { name: `Sighting ${n}`, values: [null, null] });
  return projectRecord(
    [matrixRecord('Two by two', ['Exercise', 'Invasion'], [row('1'), row('2')])],
    { title: 'Faults', lastIndex: '2' },
  );
}

/** The process ids of the application's WebKitWebProcess children. */
async function webProcesses(pid) {
  const found = [];
  for (const child of await descendants(pid)) {
    const line = await readFile(`/proc/${child}/cmdline`, 'utf8').catch(() => '');
    if (line.split('\0')[0].endsWith('WebKitWebProcess')) found.push(child);
  }
  return found;
}

function running(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

/**
 * `program` under WebDriver in `home`, through a wrapper that records its process id and its
 * standard error and exit status.
 */
async function start(home, { program = APP, args = [] } = {}) {
  await waitUntilNoApp();
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-faults-'));
  const wrapper = path.join(dir, 'app.sh');
  await writeFile(
    wrapper,
    `#!/bin/sh\n"${program}" "$@" 2>"${dir}/stderr" &\necho $! >"${dir}/pid"\nwait $!\necho $? >"${dir}/status"\n`,
  );
  await chmod(wrapper, 0o755);
  const driver = await Driver.start({ env: readerEnv(home) });
  const session = await driver.newSession(wrapper, ['--automation', ...args]);
  const pid = Number(await readFile(path.join(dir, 'pid'), 'utf8'));
  let ended = false;
  return {
    session,
    pid,
    stderr: () => readFile(path.join(dir, 'stderr'), 'utf8').catch(() => ''),
    status: async () => (await readFile(path.join(dir, 'status'), 'utf8').catch(() => '')).trim(),
    async end() {
      if (ended) return;
      ended = true;
      await session.end().catch(() => {});
      await driver.stop();
      for (const each of [pid, ...(await descendants(pid))]) {
        try {
          process.kill(each, 'SIGKILL');
        } catch {
          // gone already
        }
      }
      await waitUntilNoApp();
      await rm(dir, { recursive: true, force: true });
    },
  };
}

async function openSaved(session, file) {
  const saved = await session.invoke('save_project', {
    path: file,
    project: project(),
    emitMarker: true,
  });
  assert.equal(saved.ok, true, saved.error);
  await session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [
    `open-path:${file}`,
  ]);
  await waitFor(async () => (await pageState(session)).path === file, { what: `${file} open` });
}

async function rate(session, cell = 'cell:0:0') {
  await click(session, `td[data-key="${cell}"]`);
  await press(session, DIGIT_VERY_EXPECTED);
  await waitFor(
    () =>
      session.execute(
        `return document.querySelector(arguments[0])?.classList.contains('v-veryExpected') ?? false;`,
        [`td[data-key="${cell}"]`],
      ),
    { what: `${cell} rated` },
  );
}

test('a killed web process: the page comes back with the unsaved work, and twice at once the window says so', async () => {
  const home = await freshHome();
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-faults-'));
  const file = path.join(dir, 'case.ach');
  const app = await start(home);
  try {
    await app.session.executeAsync(BOOTED);
    await openSaved(app.session, file);
    await rate(app.session);
    await waitFor(async () => (await draftFiles(home)).length === 1, { what: 'the draft' });

    const [web] = await webProcesses(app.pid);
    assert.ok(web, 'a web process runs');
    process.kill(web, 'SIGKILL');
    await waitFor(async () => (await app.stderr()).includes('loading the page again'), {
      what: 'the page loaded again',
    });
    await waitFor(async () => (await app.stderr()).split('ACH: frontend ready').length === 3, {
      what: 'the page loaded again asking for its work',
    });

    // The page loaded again has the work, still unsaved. WebDriver ends its session with the
    // web process, so the page is read as a screen reader reads it; the line saying what
    // happened shows in the screenshot (and in the page tests).
    const page = await waitFor(
      async () => {
        const read = await pageText(home);
        return read?.text.includes('Two by two') && read.text.includes('case.ach •') ? read : null;
      },
      { what: 'the page loaded again with the document', timeout: 30000 },
    );
    assert.ok(
      page.cells.some((name) => name?.startsWith('Very expected (5)')),
      `the rating is back: ${JSON.stringify(page.cells)}`,
    );
    await screenshot(path.join(OUTPUT, 'faults-page-reloaded.png'));
    assert.equal(running(app.pid), true);

    // Killed again at once: the window says so natively and can be closed; the draft stays.
    const main = await mainWindow();
    const [again] = await webProcesses(app.pid);
    process.kill(again, 'SIGKILL');
    await waitFor(async () => (await app.stderr()).includes('ended again at once'), {
      what: 'the second end',
    });
    const dialog = await waitFor(
      async () => (await visibleWindows('--name', '^Veradin$')).find((id) => id !== main),
      { what: 'the message dialog' },
    );
    await sleep(500);
    await screenshot(path.join(OUTPUT, 'faults-page-ended-twice.png'));
    // "Try Again" is the default button; "Close Veradin" is the next one.
    await pressInWindow(dialog, 'Tab', 'Return');
    await waitFor(async () => !running(app.pid), { what: 'the application ended', timeout: 20000 });
    assert.equal(await app.status(), '0');
    assert.equal((await draftFiles(home)).length, 1, 'the draft is kept for the next start');
  } finally {
    await app.end();
  }
});

test('a save whose reply never comes fails with a message; Save again and Quit still work', async () => {
  const home = await freshHome();
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-faults-'));
  const file = path.join(dir, 'case.ach');
  // Written by veradin-cli: the first save_project of the window is the one held back.
  const args = path.join(dir, 'save.json');
  await writeFile(args, JSON.stringify({ path: file, project: project(), emitMarker: true }));
  await run('sh', ['-c', `"${CLI}" call save_project - <"${args}"`], {
    env: { ...process.env, ...home },
  });

  const app = await start(home, { program: LOST_REPLY_APP, args: ['--lose-reply=save_project'] });
  try {
    await app.session.executeAsync(BOOTED);
    await app.session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [
      `open-path:${file}`,
    ]);
    await waitFor(async () => (await pageState(app.session)).path === file, { what: 'opened' });
    await rate(app.session);

    // The first Save gets no reply: within its bound the job fails, the queue moves on, the
    // document stays unsaved and drafted.
    const started = Date.now();
    await app.session.execute(`window.__veradinEvent('menu', { id: 'save' });`);
    await waitFor(async () => (await app.stderr()).includes('holding back this reply'), {
      what: 'the held reply',
    });
    const failed = await pageState(app.session);
    const waited = Date.now() - started;
    assert.match(failed.error ?? '', /^Could not save .*case\.ach: no answer within \d+ seconds/);
    assert.equal(failed.dirty, true);
    assert.ok(waited < 60000, `the job failed after ${waited} ms`);
    await waitFor(async () => (await draftFiles(home)).length === 1, { what: 'the draft' });
    assert.deepEqual(await texts(app.session, '.error-bar .error-text'), [failed.error]);
    await sleep(500);
    await screenshot(path.join(OUTPUT, 'faults-lost-reply.png'));

    // Save again: answered this time; the error goes with the success.
    const saved = await deliverMenu(app.session, 'save');
    assert.equal(saved.dirty, false);
    assert.equal(saved.error, null);
    const loaded = await run(CLI, ['call', 'load_project', JSON.stringify({ path: file })]);
    assert.equal(
      JSON.parse(loaded.stdout).project.matrices[0].evidence[0].values[0],
      'veryExpected',
    );

    // Quit ends the application (the held call is released on the way out).
    await rate(app.session, 'cell:1:1');
    await app.session.execute(`window.__veradinEvent('menu', { id: 'quit' });`);
    const main = await mainWindow();
    const question = await waitFor(
      async () => (await visibleWindows('--name', '^Veradin$')).find((id) => id !== main),
      { what: 'the discard question' },
    );
    await pressInWindow(question, 'Tab', 'Return'); // Discard
    await waitFor(async () => !running(app.pid), { what: 'the application ended', timeout: 20000 });
    assert.equal(await app.status(), '0');
  } finally {
    await app.end();
  }
});
