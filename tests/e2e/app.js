// Starting and watching the application in the end-to-end tests.

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';
import { Driver, waitFor } from './webdriver.js';

const run = promisify(execFile);

export const APP = process.env.VERADIN_APP;
/** The application on a disk that waits 2 s before each document read and write. */
export const SLOW_DISK_APP = process.env.VERADIN_SLOW_DISK_APP;
export const CLOSE_WINDOW = process.env.VERADIN_CLOSE_WINDOW;
export const CLI = process.env.VERADIN_CLI;
export const OUTPUT = process.env.VERADIN_E2E_OUTPUT;

/** The application started directly, its standard error collected. */
export class AppProcess {
  constructor(args = [], options = {}) {
    this.stderr = '';
    this.child = spawn(APP, args, { stdio: ['ignore', 'ignore', 'pipe'], ...options });
    this.child.stderr.setEncoding('utf8');
    this.child.stderr.on('data', (chunk) => {
      this.stderr += chunk;
    });
    this.exited = new Promise((resolve) => {
      this.child.once('exit', (code, signal) => resolve({ code, signal }));
    });
  }

  /** The ACH diagnostic lines written so far. */
  diagnostics() {
    return this.stderr.split('\n').filter((line) => line.startsWith('ACH: '));
  }

  waitForLine(line, timeout = 30000) {
    return waitFor(() => this.diagnostics().includes(line), { timeout, what: line });
  }

  async stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill('SIGKILL');
    }
    return this.exited;
  }
}

/** Whether an instance of the application holds its name on the session bus. */
/** Every process under `pid`, children first, read from /proc. */
export async function descendants(pid) {
  const found = [];
  const children = async (parent) => {
    const tasks = await readdir(`/proc/${parent}/task`).catch(() => []);
    for (const task of tasks) {
      const text = await readFile(`/proc/${parent}/task/${task}/children`, 'utf8').catch(() => '');
      for (const child of text.trim().split(/\s+/).filter(Boolean).map(Number)) {
        await children(child);
        found.push(child);
      }
    }
  };
  await children(pid);
  return found;
}

export async function appRunning() {
  const { stdout } = await run('dbus-send', [
    '--session',
    '--print-reply',
    '--dest=org.freedesktop.DBus',
    '/org/freedesktop/DBus',
    'org.freedesktop.DBus.NameHasOwner',
    'string:org.veradin.Veradin',
  ]);
  return /boolean true/.test(stdout);
}

/** Waits until no instance is left, so that the next test starts the only one. */
export function waitUntilNoApp(timeout = 20000) {
  return waitFor(async () => !(await appRunning()), { timeout, what: 'the application to end' });
}

/**
 * Visible X windows that xdotool's search finds for `criteria`. Exit 1 with nothing on
 * standard error means no match; an X error (a window destroyed while the search looked at
 * it, a connection refused) is tried again rather than taken for "no window".
 */
export async function visibleWindows(...criteria) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', ...criteria]);
      return stdout.trim().split('\n').filter(Boolean);
    } catch (error) {
      if (error.code === 1 && !error.stderr.trim()) return [];
      if (attempt === 5) throw error;
      await sleep(50);
    }
  }
}

/** The X window of the main window (titled "Veradin"), once it is shown. */
export async function mainWindow() {
  let id;
  await waitFor(
    async () => {
      [id] = await visibleWindows('--name', '^Veradin$');
      return Boolean(id);
    },
    { what: 'the main window' },
  );
  return id;
}

/** Presses `keys` in X window `id`; without a window manager the focus must be set first. */
export async function pressInWindow(id, ...keys) {
  await run('xdotool', ['windowfocus', '--sync', id]);
  await run('xdotool', ['key', '--clearmodifiers', ...keys]);
}

export async function pressCloseButton(title) {
  await run(CLOSE_WINDOW, [title]);
}

/** The top-left 1360 x 880 of the screen, where the main window opens without a manager. */
export async function screenshot(file) {
  await run('import', ['-window', 'root', '-crop', '1360x880+0+0', '+repage', file]);
}

// What the page holds, as the tests compare it: the controller's state in JSON form.
const SNAPSHOT = `(m) => {
    const s = m.controller.state;
    return {
      path: s.path, error: s.error, project: s.project, enterEvidence: s.enterEvidence,
      dirty: s.dirty, scoresStale: s.scoresStale, recent: s.recent,
    };
  }`;

/** Waits for the page's boot sequence and returns the controller's state. */
export const BOOTED = `const done = arguments[arguments.length - 1];
  import('./main.js')
    .then(async (m) => { await m.booted; await m.controller.tail; return (${SNAPSHOT})(m); })
    .then(done, (e) => done({ failed: String(e) }));`;

/**
 * Delivers a menu id the way the host does (its event function), waits until the work
 * queue and scoring have settled, and returns the controller's state.
 */
export function deliverMenu(session, id) {
  return session.executeAsync(
    `const [id, done] = arguments;
     import('./main.js').then(async (m) => {
       window.__veradinEvent('menu', { id });
       await m.controller.tail;
       await m.controller.settle();
       return (${SNAPSHOT})(m);
     }).then(done, (e) => done({ failed: String(e) }));`,
    [id],
  );
}

/** Waits until the page's queued work and scoring have settled; returns the state. */
export function pageState(session) {
  return session.executeAsync(
    `const done = arguments[0];
     import('./main.js').then(async (m) => {
       await m.controller.tail;
       await m.controller.settle();
       return (${SNAPSHOT})(m);
     }).then(done, (e) => done({ failed: String(e) }));`,
  );
}

// A generated matrix of `rows` x `columns` put straight into the page, rated in a pattern.
const LOAD_LONG = `const [rows, columns, done] = arguments;
  const ratings = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected', null];
  const matrix = {
    attributes: [], name: 'Long', sort: '', colorScheme: '', customColors: null, columns: [],
    hypotheses: Array.from({ length: columns }, (_, h) => ({ attributes: [], name: 'H' + (h + 1), extra: [] })),
    evidence: Array.from({ length: rows }, (_, e) => ({
      attributes: [], number: String(e + 1), code: '', name: 'Report ' + (e + 1), date: '', time: '',
      link: '', notes: '', type: '', credibility: 'medium', relevance: 'high', flag: 'none',
      values: Array.from({ length: columns }, (_, h) => ratings[(e + h) % 6]), extra: [],
    })),
    ratingsQuestion: 'expectedness', veradinAttributes: [], veradinExtra: [], extra: [],
  };
  import('./main.js').then(async ({ controller }) => {
    for (const dialog of document.querySelectorAll('dialog')) dialog.remove();
    const project = { attributes: [], classification: '', title: '', lastIndex: String(rows), matrices: [matrix], extra: [] };
    await controller.files.loadUntitled(async () => project);
    await controller.settle();
  }).then(() => done(null), (e) => done(String(e)));`;

/** Loads a generated `rows` x `columns` matrix into the page and waits for its scores. */
export async function loadLongMatrix(session, rows, columns) {
  const failure = await session.executeAsync(LOAD_LONG, [rows, columns]);
  if (failure !== null) throw new Error(failure);
}

/**
 * Fails unless the host has each of `commands`. A known command refuses arguments that
 * are not an object before it does anything, so the probe has no effect.
 */
export async function requireCommands(session, ...commands) {
  for (const command of commands) {
    const probe = await session.invoke(command, 'probe');
    assert.doesNotMatch(probe.error ?? '', /^unknown command/, `the host has no ${command}`);
  }
}

// ---- WebDriver elements, as a user reaches them -------------------------------------

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export async function findElement(session, css) {
  const found = await session.command('POST', '/element', { using: 'css selector', value: css });
  if (!found?.[ELEMENT]) throw new Error(`no element ${css}: ${JSON.stringify(found)}`);
  return found[ELEMENT];
}

export async function click(session, css) {
  const id = await findElement(session, css);
  await session.command('POST', `/element/${id}/click`, {});
}

/** Types `text` into the element (WebDriver key codes allowed, e.g. \uE007 for Enter). */
export async function typeInto(session, css, text) {
  const id = await findElement(session, css);
  await session.command('POST', `/element/${id}/value`, { text });
}

/**
 * Types `text` on the keyboard into whatever has the focus, as a user does: re-renders
 * that replace the focused field while typing carry focus and caret over.
 */
export async function typeKeys(session, text) {
  const actions = [];
  for (const key of text)
    actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key });
  await session.command('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions }],
  });
  await session.command('DELETE', '/actions');
}

/** The text of every element that matches, in document order. */
export function texts(session, css) {
  return session.execute(
    `return [...document.querySelectorAll(arguments[0])].map((node) => node.textContent);`,
    [css],
  );
}

// ---- The one way the tests start the application under WebDriver ------------------

/**
 * Starts the application under WebDriver: `program` (the application, or a wrapper that
 * starts it) with `--automation` and `args`, in `cwd`, with the environment `env`.
 * Returns the driver, the session, and `stop()`, which ends the application through
 * exit_app and waits until no instance is left.
 */
export async function startApp({ args = [], env = process.env, cwd, program = APP } = {}) {
  await waitUntilNoApp();
  const driver = await Driver.start({ cwd, env });
  let session;
  try {
    session = await driver.newSession(program, ['--automation', ...args]);
  } catch (error) {
    await driver.stop();
    throw error;
  }
  const stop = async () => {
    try {
      // exit_app ends the process; its reply may never come back.
      await Promise.race([session.invoke('exit_app').catch(() => {}), waitUntilNoApp()]);
      await session.end();
    } finally {
      await driver.stop();
      await waitUntilNoApp();
    }
  };
  return { driver, session, stop };
}

/** One application under WebDriver for the body of `fn(session, driver)`; see startApp. */
export async function withApp(args, fn, { cwd, env, program } = {}) {
  const app = await startApp({ args, cwd, env, program });
  try {
    await fn(app.session, app.driver);
  } finally {
    await app.stop();
  }
}
