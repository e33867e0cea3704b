// A small W3C WebDriver client over fetch(), enough to drive the application through
// WebKitWebDriver: start the driver, open a session on the application binary, run
// scripts in the page, end the session.

import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function waitFor(check, { timeout = 20000, interval = 50, what = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

export class WebDriverError extends Error {}

export class Driver {
  static async start({ env = process.env, cwd } = {}) {
    const port = await freePort();
    const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env,
      cwd,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    const driver = new Driver(port, child);
    child.stderr.on('data', (chunk) => {
      driver.log += chunk;
    });
    await waitFor(
      async () => {
        try {
          const status = await driver.request('GET', '/status');
          return status.ready;
        } catch {
          return false;
        }
      },
      { what: 'WebKitWebDriver' },
    );
    return driver;
  }

  constructor(port, child) {
    this.port = port;
    this.child = child;
    this.log = '';
  }

  async request(method, path, body) {
    const response = await fetch(`http://127.0.0.1:${this.port}${path}`, {
      method,
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) {
      const { error, message } = reply.value ?? {};
      throw new WebDriverError(`${method} ${path}: ${error}: ${message}`);
    }
    return reply.value;
  }

  async newSession(binary, args = []) {
    const value = await this.request('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } },
      },
    });
    return new Session(this, value.sessionId);
  }

  async stop() {
    if (this.child.exitCode === null) {
      this.child.kill('SIGTERM');
      await new Promise((resolve) => this.child.once('exit', resolve));
    }
  }
}

export class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  command(method, path, body) {
    return this.driver.request(method, `/session/${this.id}${path}`, body);
  }

  /** Runs `script` (a function body) in the page and returns its value. */
  execute(script, args = []) {
    return this.command('POST', '/execute/sync', { script, args });
  }

  /** Runs `script` with a callback as its last argument; returns what it passes to it. */
  executeAsync(script, args = []) {
    return this.command('POST', '/execute/async', { script, args });
  }

  /**
   * Calls a native command from the page through its bridge module. Resolves to
   * {ok, value} or {ok: false, error} with the failure text.
   */
  invoke(command, args = {}) {
    return this.executeAsync(
      `const [command, args, done] = arguments;
       import('./control/bridge.js')
         .then((bridge) => bridge.invoke(command, args))
         .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
      [command, args],
    );
  }

  async end() {
    try {
      await this.driver.request('DELETE', `/session/${this.id}`);
    } catch {
      // The application may already have ended.
    }
  }
}
