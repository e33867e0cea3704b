// The native host end to end: the real application under Xvfb in its own D-Bus session,
// driven over WebDriver by WebKitWebDriver.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import {
  APP,
  AppProcess,
  BOOTED,
  OUTPUT,
  pressCloseButton,
  screenshot,
  texts,
  waitUntilNoApp,
  withApp,
} from './app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);

const UNTITLED = {
  attributes: [],
  classification: '',
  title: 'Untitled',
  lastIndex: '0',
  matrices: [
    {
      attributes: [],
      name: 'Matrix 1',
      sort: '',
      colorScheme: '',
      customColors: null,
      columns: [],
      hypotheses: [
        { attributes: [], name: 'Hypothesis 1', extra: [] },
        { attributes: [], name: 'Hypothesis 2', extra: [] },
      ],
      evidence: [],
      ratingsQuestion: 'expectedness',
      veradinAttributes: [],
      veradinExtra: [],
      extra: [],
    },
  ],
  extra: [],
};

test('the page boots on the bridge and gets the untitled project', async () => {
  await withApp([], async (session) => {
    const booted = await session.executeAsync(BOOTED);
    assert.equal(booted.path, null);
    assert.equal(booted.error, null);
    assert.equal(
      await session.execute(
        `return document.querySelector('dialog.welcome-dialog[open]') !== null`,
      ),
      true,
      'the welcome greets a start without a file',
    );
    assert.deepEqual(booted.project, UNTITLED);
    assert.deepEqual(await session.invoke('new_project'), { ok: true, value: UNTITLED });
    assert.deepEqual(await texts(session, '.file-name'), ['untitled.achz']);
    assert.equal(await session.execute('return document.title'), 'Veradin');

    // The window as the X display shows it. (WebDriver's own screenshot never answers
    // with the shared-memory renderer, which the application picks without a GPU.)
    await mkdir(OUTPUT, { recursive: true });
    await screenshot(path.join(OUTPUT, 'page.png'));
  });
});

test('arguments that do not decode are refused with the exact message', async () => {
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    assert.deepEqual(await session.invoke('set_unsaved', { unsaved: 'yes' }), {
      ok: false,
      error:
        'invalid args `unsaved` for command `set_unsaved`: invalid type: string "yes", expected a boolean',
    });
    assert.deepEqual(await session.invoke('set_unsaved', {}), {
      ok: false,
      error: 'command set_unsaved missing required key unsaved',
    });
    assert.deepEqual(await session.invoke('no_such_command'), {
      ok: false,
      error: 'unknown command `no_such_command`',
    });
    // Messages that are not command calls are refused too, and the host keeps serving.
    const raw = await session.executeAsync(`const done = arguments[0];
      const h = window.webkit.messageHandlers.veradin;
      Promise.allSettled([h.postMessage(42), h.postMessage('{'), h.postMessage('x'.repeat(1 << 22))])
        .then((r) => done(r.map((x) => x.status + ': ' + (x.reason?.message ?? x.value))));`);
    assert.equal(raw[0], 'rejected: malformed command message: not a text');
    for (const outcome of raw.slice(1)) {
      assert.match(outcome, /^rejected: malformed command message: \S/);
    }
    assert.deepEqual(await session.invoke('set_unsaved', { unsaved: false }), {
      ok: true,
      value: null,
    });
  });
});

test('the document on the command line is opened by its absolute path, once', async () => {
  const cwd = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-'));
  const absolute = path.join(cwd, 'sub/doc one.ACHZ');
  await mkdir(path.dirname(absolute));
  let example;
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    example = (await session.invoke('example_project')).value;
    const saved = await session.invoke('save_project', {
      path: absolute,
      project: example,
      emitMarker: true,
    });
    assert.equal(saved.ok, true, saved.error);
  });
  await withApp(
    ['first.ach', './sub//doc one.ACHZ', 'notes.txt'],
    async (session) => {
      const booted = await session.executeAsync(BOOTED);
      assert.equal(booted.path, absolute);
      assert.deepEqual(booted.project, example);
      assert.deepEqual(await session.invoke('take_pending_open'), { ok: true, value: null });
    },
    { cwd },
  );
});

test('a second launch with a file arrives in the ready page as open-path', async () => {
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    await session.executeAsync(`const done = arguments[0];
      window.e2eMenuIds = [];
      import('./control/bridge.js')
        .then((bridge) => bridge.onMenu((id) => window.e2eMenuIds.push(id)))
        .then(() => done(true));`);
    const file = '/tmp/veradin e2e/second #1.achz';
    const second = await run(APP, [file]);
    assert.equal(second.stderr.includes('ACH: frontend ready'), false);
    const ids = await waitFor(
      async () => {
        const seen = await session.execute('return window.e2eMenuIds');
        return seen.length > 0 && seen;
      },
      { what: 'the open-path event' },
    );
    assert.deepEqual(ids, [`open-path:${file}`]);
    // Nothing was left waiting for the page.
    assert.deepEqual(await session.invoke('take_pending_open'), { ok: true, value: null });
  });
});

test('page storage survives a restart', async () => {
  const value = `kept ${Date.now()}`;
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    await session.execute(`localStorage.setItem('ach.e2e-probe', arguments[0]);`, [value]);
  });
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    assert.equal(await session.execute(`return localStorage.getItem('ach.e2e-probe')`), value);
  });
});

test('the close button asks the page, which ends the application with exit_app', async () => {
  await waitUntilNoApp();
  const app = new AppProcess();
  try {
    await app.waitForLine('ACH: frontend ready');
    await new Promise((resolve) => setTimeout(resolve, 1000)); // let the first frame show
    await mkdir(OUTPUT, { recursive: true });
    await screenshot(path.join(OUTPUT, 'main-window.png'));
    await pressCloseButton('Veradin');
    const { code, signal } = await app.exited;
    assert.equal(signal, null);
    assert.equal(code, 0);
    const [renderer, ...rest] = app.diagnostics();
    assert.match(renderer, /^ACH: renderer: /);
    assert.deepEqual(rest, [
      "ACH: system quit guard on SIGTERM, SIGINT, SIGHUP and the session's end",
      'ACH: frontend ready',
      'ACH: exit_app',
    ]);
  } finally {
    await app.stop();
  }
});
