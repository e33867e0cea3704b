// Unsaved work across a kill in the real application: a rating made in a saved document
// survives kill -9 of the whole process tree and is offered, restored and saved at the
// next start; a second start that hands over to the running window, a save before the
// kill, a discarded draft and a damaged draft offer nothing (the damaged one is shown as the
// file it is).

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import {
  descendants,
  APP,
  BOOTED,
  CLI,
  OUTPUT,
  click,
  pageState,
  screenshot,
  texts,
  waitUntilNoApp,
} from './app.js';
import { draftFiles, draftsDir, freshHome, press } from './fresh-app.js';
import { evidenceRecord, matrixRecord, projectRecord } from '../../app/page/tests/fixtures.js';
import { Driver, waitFor } from './webdriver.js';

const run = promisify(execFile);

const ESCAPE = '\uE00C';
const DIGIT_VERY_EXPECTED = '5';

function project() {
  const row = (n) => evidenceRecord(n, { name: `Sighting ${n}`, values: [null, null] });
  return projectRecord(
    [matrixRecord('Two by two', ['Exercise', 'Invasion'], [row('1'), row('2')])],
    {
      title: 'Drafts',
      lastIndex: '2',
    },
  );
}

/**
 * The application under WebDriver in `home`, started through a wrapper that records its
 * process id (WebDriver keeps it to itself), so that a test can kill it as the system would.
 * Does not wait for the boot: a draft dialog holds it.
 */
async function start(home, args = []) {
  await waitUntilNoApp();
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-drafts-'));
  const wrapper = path.join(dir, 'app.sh');
  await writeFile(wrapper, `#!/bin/sh\n"${APP}" "$@" &\necho $! >"${dir}/pid"\nwait $!\n`);
  await chmod(wrapper, 0o755);
  const driver = await Driver.start({ env: { ...process.env, ...home } });
  const session = await driver.newSession(wrapper, ['--automation', ...args]);
  const pid = Number(await readFile(path.join(dir, 'pid'), 'utf8'));
  let ended = false;
  const end = async () => {
    if (ended) return;
    ended = true;
    await session.end().catch(() => {});
    await driver.stop();
    await rm(dir, { recursive: true, force: true });
    await waitUntilNoApp();
  };
  return {
    session,
    /** kill -9 of the application and every process it started, all at once. */
    async killTree() {
      const pids = [pid, ...(await descendants(pid))];
      for (const each of pids) {
        try {
          process.kill(each, 'SIGKILL');
        } catch {
          // already gone
        }
      }
      await end();
    },
    /** Ends it as the page does once the user has agreed. */
    async exit() {
      await Promise.race([session.invoke('exit_app').catch(() => {}), waitUntilNoApp()]);
      await end();
    },
  };
}

const dialogOpen = (session) =>
  session.execute(`return document.querySelector('dialog.draft-dialog') !== null;`);

function waitForDraftDialog(session) {
  return waitFor(() => dialogOpen(session), { what: 'the draft dialog', timeout: 30000 });
}

function booted(session) {
  return session.executeAsync(BOOTED);
}

async function rateFirstCell(session) {
  await click(session, 'td[data-key="cell:0:0"]');
  await press(session, DIGIT_VERY_EXPECTED);
  await waitFor(
    () =>
      session.execute(
        `return document.querySelector('td[data-key="cell:0:0"]').classList.contains('v-veryExpected');`,
      ),
    { what: 'the cell rated' },
  );
}

async function openDocument(session, file) {
  await session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [
    `open-path:${file}`,
  ]);
  await waitFor(async () => (await pageState(session)).path === file, { what: `${file} open` });
}

test('a rating survives kill -9: offered, restored with its path and mark, saved to the file', async () => {
  const home = await freshHome();
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-drafts-'));
  const file = path.join(dir, 'case.ach');

  let app = await start(home);
  try {
    await booted(app.session);
    const saved = await app.session.invoke('save_project', {
      path: file,
      project: project(),
      emitMarker: true,
    });
    assert.equal(saved.ok, true, saved.error);
    await openDocument(app.session, file);
    await rateFirstCell(app.session);
    await sleep(3000);
    assert.equal((await draftFiles(home)).length, 1, 'the draft is on disk');

    // A second start hands over to the running window and offers nothing.
    const second = await run(APP, [], { env: { ...process.env, ...home }, timeout: 20000 });
    assert.equal(second.stderr.includes('draft'), false);
    assert.equal(await dialogOpen(app.session), false);
    assert.equal((await draftFiles(home)).length, 1);
  } finally {
    await app.killTree();
  }
  assert.equal((await draftFiles(home)).length, 1, 'one draft left behind');

  app = await start(home);
  try {
    await waitForDraftDialog(app.session);
    await screenshot(path.join(OUTPUT, 'draft-dialog.png'));
    const lines = await texts(app.session, 'dialog.draft-dialog p');
    assert.equal(lines.length, 2, 'the file is as the draft found it');
    assert.equal(lines[0], 'Veradin closed with unsaved changes to case.ach.');
    assert.match(lines[1], /^The draft is from .+\.$/);
    assert.deepEqual(await texts(app.session, 'dialog.draft-dialog button'), [
      'Restore',
      'Discard',
    ]);
    assert.equal(
      await app.session.execute(`return document.activeElement?.dataset.key ?? null;`),
      'draft-restore',
      'Restore is the default',
    );

    await click(app.session, '[data-key="draft-restore"]');
    const state = await booted(app.session);
    assert.equal(state.path, file);
    assert.equal(state.dirty, true);
    assert.equal(state.project.matrices[0].evidence[0].values[0], 'veryExpected');
    assert.deepEqual(await texts(app.session, '.file-name'), ['case.ach •']);
    assert.equal(
      await app.session.execute(`return document.querySelector('dialog') !== null;`),
      false,
      'no welcome',
    );
    assert.equal(
      await app.session.execute(
        `return document.querySelector('td[data-key="cell:0:0"]').classList.contains('v-veryExpected');`,
      ),
      true,
    );

    // Save writes the rating to the original file, and the draft is gone.
    await app.session.execute(`window.__veradinEvent('menu', { id: 'save' });`);
    await waitFor(async () => (await pageState(app.session)).dirty === false, { what: 'the save' });
    const loaded = await app.session.invoke('load_project', { path: file });
    assert.equal(loaded.value.project.matrices[0].evidence[0].values[0], 'veryExpected');
    await waitFor(async () => (await draftFiles(home)).length === 0, { what: 'the draft removed' });
    await sleep(3000);
  } finally {
    await app.killTree();
  }

  // Saved, then killed: nothing to offer.
  app = await start(home);
  try {
    const state = await booted(app.session);
    assert.equal(await dialogOpen(app.session), false);
    assert.equal(state.error, null);
  } finally {
    await app.exit();
  }
});

test('Discard removes the draft; Escape keeps it; a document on the command line opens after the choice', async () => {
  const home = await freshHome();
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-drafts-'));
  const file = path.join(dir, 'other.ach');
  // A draft of an untitled project left by another process (veradin-cli ends at once).
  const cli = async (command, args) => {
    const file = path.join(dir, `${command}.json`);
    await writeFile(file, JSON.stringify(args));
    await run('sh', ['-c', `"${CLI}" call ${command} - <"${file}"`], {
      env: { ...process.env, ...home },
    });
  };
  await cli('save_draft', { path: null, matrix: 0, project: project() });
  await cli('save_project', { path: file, emitMarker: true, project: project() });

  // Escape: the draft stays for the next start.
  let app = await start(home);
  try {
    await waitForDraftDialog(app.session);
    assert.deepEqual(await texts(app.session, 'dialog.draft-dialog p.draft-name'), [
      'Veradin closed with unsaved changes to an untitled project.',
    ]);
    await press(app.session, ESCAPE);
    const state = await booted(app.session);
    assert.equal(state.path, null);
    assert.equal(state.dirty, false);
  } finally {
    await app.exit();
  }
  assert.equal((await draftFiles(home)).length, 1);

  // Discard, with a document named on the command line: it opens once the choice is made.
  app = await start(home, [file]);
  try {
    await waitForDraftDialog(app.session);
    assert.equal(
      await app.session.executeAsync(
        `const done = arguments[0]; import('./main.js').then((m) => done(m.controller.state.path));`,
      ),
      null,
      'the document waits for the choice',
    );
    await click(app.session, '[data-key="draft-discard"]');
    const state = await booted(app.session);
    assert.equal(state.path, file);
    assert.equal(await dialogOpen(app.session), false);
  } finally {
    await app.exit();
  }
  assert.deepEqual(await draftFiles(home), []);

  app = await start(home);
  try {
    await booted(app.session);
    assert.equal(await dialogOpen(app.session), false);
  } finally {
    await app.exit();
  }
});

test('a damaged draft gives one message and an ordinary start, and is set aside', async () => {
  const home = await freshHome();
  await mkdir(draftsDir(home), { recursive: true });
  await writeFile(path.join(draftsDir(home), 'draft-1-1.json'), '{"veradinDraft":1,"savedAt":');

  const app = await start(home);
  try {
    const state = await booted(app.session);
    assert.equal(await dialogOpen(app.session), false);
    assert.match(
      state.error,
      /^The draft of unsaved changes could not be read \(not valid JSON: .*\); it was set aside as .*draft-1-1\.json\.damaged$/,
    );
    assert.equal(state.path, null);
    assert.deepEqual(await texts(app.session, '.error-bar .error-text'), [state.error]);
    // The file set aside can be shown where it is.
    assert.deepEqual(await texts(app.session, '.error-bar button'), ['Show the File', 'Dismiss']);
  } finally {
    await app.exit();
  }
  assert.deepEqual(await draftFiles(home), ['draft-1-1.json.damaged']);
});
