// "Which sources does the lead rest on?" in the real window: the worked example with three
// rows given one source link through the rating panel's details (written three ways), the
// panel's lines, a click on a line selecting that source's rows (with no serious
// accessibility violation), the panel hidden in Enter Evidence mode, and gone after a change
// to the matrix.

import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';

import { BOOTED, OUTPUT, click, deliverMenu, screenshot, texts, typeKeys, withApp } from './app.js';
import { waitFor } from './webdriver.js';

const AXE = await readFile(
  new URL('../../node_modules/axe-core/axe.min.js', import.meta.url),
  'utf8',
);
const ESCAPE = '\uE00C';
const TAB = '\uE004';
const PANEL_LINES = 'aside.sources-panel .sources-line';

const present = (session, css) =>
  session.execute('return document.querySelector(arguments[0]) !== null', [css]);

const pressedState = (session) =>
  session.execute(
    `return document.querySelector('[data-key="sources-btn"]').getAttribute('aria-pressed')`,
  );

// The rows marked as the chosen source's, top to bottom, and where the selection is.
const picked = (session) =>
  session.execute(`return {
    rows: [...document.querySelectorAll('table.matrix tbody tr.source-picked')]
      .map((tr) => Number(tr.dataset.evidence)),
    selected: [...document.querySelectorAll('table.matrix tbody tr[aria-selected="true"]')]
      .map((tr) => Number(tr.dataset.evidence)),
    cell: document.querySelector('td.cell.selected')?.dataset.key ?? null,
  };`);

// The serious and critical accessibility violations of the page as it is.
async function violations(session) {
  if ((await session.execute('return typeof axe')) !== 'object') await session.execute(AXE);
  return session.executeAsync(`const done = arguments[0];
    axe.run(document, { resultTypes: ['violations'] }).then(
      (r) => done(r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))),
      (e) => done([String(e)]));`);
}

// Gives row `e` the source link `link` in its rating panel, as a user types it.
async function setLink(session, e, link) {
  await click(session, `[data-key="cell:${e}:0"]`);
  await waitFor(() => present(session, `[data-key="panel-link:${e}"]`), {
    what: `the rating panel of row ${e}`,
  });
  await click(session, `[data-key="panel-link:${e}"]`);
  await session.execute('document.activeElement.select()');
  await typeKeys(session, link + TAB);
  await typeKeys(session, ESCAPE);
  await waitFor(async () => !(await present(session, '.rating-panel')), {
    what: 'the rating panel to close',
  });
}

test('three rows from one report: the panel names it, selects its rows, and a change clears it', async () => {
  await withApp([], async (session) => {
    const booted = await session.executeAsync(BOOTED);
    assert.equal(booted.failed, undefined, booted.failed);
    if (await present(session, 'dialog.welcome-dialog')) {
      await click(session, '[data-key="welcome-close"]');
    }
    const example = await deliverMenu(session, 'open-example');
    const matrix = example.project.matrices[0];
    const [attack, bluff] = matrix.hypotheses.map((h) => h.name);

    // E1, E3 and E4 from one report, its link written three ways.
    await setLink(session, 0, 'https://wire.example/report');
    await setLink(session, 2, 'HTTPS://Wire.Example/report/');
    await setLink(session, 3, ' https://wire.example/report');
    const state = await session.executeAsync(
      `const done = arguments[0];
       import('./main.js').then((m) => done(m.controller.state.project.matrices[0].evidence
         .map((row) => row.link)));`,
    );
    assert.deepEqual(state, [
      'https://wire.example/report',
      '',
      'HTTPS://Wire.Example/report/',
      ' https://wire.example/report',
      '',
    ]);

    // In Enter Evidence mode the button is there but disabled.
    assert.equal(
      await session.execute(`return document.querySelector('[data-key="sources-btn"]').disabled`),
      true,
    );
    await click(session, '[data-key="enter-evidence"]');
    await click(session, '[data-key="leave-evidence-confirm"]');

    await click(session, '[data-key="sources-btn"]');
    const lines = await waitFor(
      async () => {
        const found = await texts(session, PANEL_LINES);
        return found.length > 0 && found;
      },
      { what: 'the sources panel' },
    );
    assert.deepEqual(lines, [
      `3 rows come from 1 shared source; counted once each, ${bluff} leads by 4.1 dB.`,
      `Without https://wire.example/report (3 rows), ${attack} leads by 1.8 dB. (changes the leader)`,
      `Without E5, ${bluff} leads by 2.1 dB.`,
    ]);
    assert.equal(await pressedState(session), 'true');

    // A click on the report's line selects its three rows.
    await click(session, '[data-key="source-line:0"]');
    await waitFor(async () => (await picked(session)).rows.length === 3, {
      what: 'the report’s rows to be selected',
    });
    assert.deepEqual(await picked(session), {
      rows: [0, 2, 3],
      selected: [0, 2, 3],
      cell: 'cell:0:0',
    });
    assert.deepEqual(await violations(session), [], 'the panel and the marked rows');
    await mkdir(OUTPUT, { recursive: true });
    await screenshot(path.join(OUTPUT, 'sources-panel.png'));

    // The one-row line selects that row alone.
    await click(session, '[data-key="source-line:1"]');
    await waitFor(async () => (await picked(session)).rows.join() === '4', {
      what: 'E5 to be selected',
    });

    // Enter Evidence mode hides the panel and the marks; leaving it shows them again.
    await click(session, '[data-key="enter-evidence"]');
    assert.deepEqual(await texts(session, PANEL_LINES), []);
    assert.deepEqual((await picked(session)).rows, []);
    await click(session, '[data-key="enter-evidence"]');
    await click(session, '[data-key="leave-evidence-confirm"]');
    assert.equal((await texts(session, PANEL_LINES)).length, 3);

    // A change to the matrix (E2 rated unexpected under H2) ends the answer: panel and
    // marks go.
    await click(session, '[data-key="cell:1:1"]');
    await waitFor(() => present(session, '.rating-panel'), { what: 'the rating panel' });
    await typeKeys(session, '2');
    await typeKeys(session, ESCAPE);
    await waitFor(async () => (await texts(session, PANEL_LINES)).length === 0, {
      what: 'the sources panel to close',
    });
    assert.deepEqual((await picked(session)).rows, []);
    assert.equal(await pressedState(session), 'false');
    await screenshot(path.join(OUTPUT, 'sources-cleared.png'));
  });
});
