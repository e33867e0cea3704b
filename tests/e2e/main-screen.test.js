// The analyst's main screen in the real window: boot, the worked example with its scores
// and decisive rows, adding and naming, saving and loading back, and a failing load.

import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import {
  BOOTED,
  OUTPUT,
  click,
  deliverMenu,
  pageState,
  screenshot,
  texts,
  typeKeys,
  withApp,
} from './app.js';
import { waitFor } from './webdriver.js';

const ENTER = '\uE007';

async function present(session, css) {
  return session.execute('return document.querySelector(arguments[0]) !== null', [css]);
}

async function activeKey(session) {
  return session.execute('return document.activeElement?.getAttribute("data-key") ?? null');
}

/** Replaces the focused name field's text as a user would: select it all, type, press Enter. */
async function retype(session, text) {
  await session.execute('document.activeElement.select()');
  await typeKeys(session, text + ENTER);
}

test('the main screen from boot to a saved and reloaded worked example', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-main-'));
  await withApp([], async (session) => {
    // Boot: an untitled project in Enter Evidence mode.
    const booted = await session.executeAsync(BOOTED);
    assert.equal(booted.failed, undefined, booted.failed);
    assert.equal(booted.path, null);
    assert.equal(booted.enterEvidence, true);
    assert.equal(booted.project.matrices[0].name, 'Matrix 1');
    assert.equal(booted.error, null);
    assert.deepEqual(await texts(session, '.file-name'), ['untitled.achz']);
    assert.equal(await present(session, '.mode-strip'), true);
    assert.equal(await present(session, 'table.matrix tfoot'), false);
    // The welcome greets a start without a file.
    assert.equal(await present(session, 'dialog.welcome-dialog'), true);
    await click(session, '[data-key="welcome-close"]');

    // The worked example opens untitled, in Enter Evidence mode, scores hidden.
    const example = await deliverMenu(session, 'open-example');
    const matrix = example.project.matrices[0];
    assert.equal(matrix.name, 'Border build-up');
    assert.equal(example.path, null);
    assert.equal(example.enterEvidence, true);
    assert.equal(await present(session, 'table.matrix tfoot'), false);

    // Leaving the mode asks first; the user confirms with the dialog's button.
    await click(session, '[data-key="enter-evidence"]');
    assert.equal(await present(session, 'dialog.leave-evidence-dialog'), true);
    assert.equal((await pageState(session)).enterEvidence, true);
    await click(session, '[data-key="leave-evidence-confirm"]');
    const shown = await pageState(session);
    assert.equal(shown.enterEvidence, false);
    assert.equal(shown.scoresStale, false);
    assert.deepEqual(await texts(session, 'tfoot tr.score-db td[data-hypothesis]'), [
      '-23.0 dB',
      '0.0 dB',
      '-5.4 dB',
    ]);
    assert.deepEqual(await texts(session, 'tfoot tr.score-legacy td[data-hypothesis]'), [
      '-2',
      '0',
      '-1',
    ]);

    // "Which evidence is decisive?" lists the rows the lead depends on.
    await click(session, '[data-key="decisive-btn"]');
    const lines = await waitFor(
      async () => {
        const found = await texts(session, 'aside.decisive .decisive-line');
        return found.length > 0 && found;
      },
      { what: 'the decisive rows' },
    );
    const [e3, e4] = [matrix.evidence[3], matrix.evidence[4]];
    assert.deepEqual(lines, [
      `Without E${e3.number}, ${matrix.hypotheses[0].name} leads by 0.5 dB. (changes the leader)`,
      `Without E${e4.number}, ${matrix.hypotheses[1].name} leads by 2.1 dB.`,
    ]);
    assert.deepEqual(
      await session.execute(
        'return [...document.querySelectorAll("tr.flip")].map((tr) => tr.dataset.evidence)',
      ),
      ['3'],
    );
    await mkdir(OUTPUT, { recursive: true });
    await screenshot(path.join(OUTPUT, 'main-screen-example.png'));

    // A hypothesis and an evidence row are added from the toolbar and named.
    await click(session, '[data-key="add-hypothesis"]');
    assert.equal(await activeKey(session), 'hyp-name:3');
    await retype(session, 'Insider job');
    await click(session, '[data-key="add-evidence"]');
    assert.equal(await activeKey(session), 'ev-name:5');
    await retype(session, 'Satellite images');
    const edited = await pageState(session);
    const m = edited.project.matrices[0];
    assert.equal(m.hypotheses[3].name, 'Insider job');
    assert.equal(m.evidence[5].name, 'Satellite images');
    assert.deepEqual(m.evidence[5].values, [null, null, null, null]);
    assert.equal(edited.dirty, true);
    assert.deepEqual(await texts(session, '.file-name'), ['untitled.achz •']);

    // Saved to an .achz path and opened again, it comes back equal.
    const file = path.join(dir, 'border case.achz');
    const saved = await session.executeAsync(
      `const [file, done] = arguments;
       import('./main.js').then(async (m) => {
         await m.controller.queue(() => m.controller.files.saveTo(file));
         const s = m.controller.state;
         return { path: s.path, dirty: s.dirty, project: s.project };
       }).then(done, (e) => done({ failed: String(e) }));`,
      [file],
    );
    assert.equal(saved.path, file);
    assert.equal(saved.dirty, false);
    const reopened = await deliverMenu(session, `open-path:${file}`);
    assert.equal(reopened.path, file);
    assert.deepEqual(reopened.project, saved.project);
    assert.equal(reopened.enterEvidence, true);
    assert.deepEqual(await texts(session, '.file-name'), ['border case.achz']);

    // A load that fails shows its own message and keeps the project.
    const missing = path.join(dir, 'missing.achz');
    const failed = await deliverMenu(session, `open-path:${missing}`);
    assert.equal(failed.error, (await session.invoke('load_project', { path: missing })).error);
    assert.match(failed.error, /^i\/o error: /);
    assert.deepEqual(await texts(session, '.error-bar .error-text'), [failed.error]);
    assert.deepEqual(failed.project, saved.project);
    assert.equal(failed.path, file);
  });
});
