// Starting and watching the application in the end-to-end tests.

import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { Driver, waitFor } from './webdriver.js';

const run = promisify(execFile);

export const APP = process.env.VERADIN_APP;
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

export async function pressCloseButton(title) {
  await run(CLOSE_WINDOW, [title]);
}

/** The top-left 1360 x 880 of the screen, where the main window opens without a manager. */
export async function screenshot(file) {
  await run('import', ['-window', 'root', '-crop', '1360x880+0+0', '+repage', file]);
}

export const BOOTED = `const done = arguments[arguments.length - 1];
  import('./main.js').then((m) => m.booted).then(done, (e) => done({ failed: String(e) }));`;

// One application under WebDriver for the body of `fn`, ended through exit_app afterwards.
export async function withApp(args, fn, { cwd, env } = {}) {
  await waitUntilNoApp();
  const driver = await Driver.start({ cwd, env });
  try {
    const session = await driver.newSession(APP, ['--automation', ...args]);
    try {
      await fn(session);
    } finally {
      // exit_app ends the process; its reply may never come back.
      await Promise.race([session.invoke('exit_app').catch(() => {}), waitUntilNoApp()]);
      await session.end();
    }
  } finally {
    await driver.stop();
    await waitUntilNoApp();
  }
}
