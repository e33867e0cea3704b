// Evidence details in the real window: the worked example's code, date, time and type read
// and changed in the rating panel, saved and read back from the file; the detail columns
// turned on from the View menu (the real GTK menu, through keys to the X display), a date
// edited in the table, and the rows sorted by date with the column shown; a source link
// offered to the host, which refuses what is not a web or file link.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, realpath } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { OUTPUT, mainWindow, pageState, pressInWindow, typeKeys, visibleWindows } from './app.js';
import { click, freshHome, menu, press, shot, welcomeShown, withAppIn } from './fresh-app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);
const ENTER = '\uE007';
const TAB = '\uE004';
const AXE = await readFile(
  new URL('../../node_modules/axe-core/axe.min.js', import.meta.url),
  'utf8',
);

const value = (session, key) =>
  session.execute(
    `return document.querySelector('[data-key="' + arguments[0] + '"]')?.value ?? null;`,
    [key],
  );

const present = (session, css) =>
  session.execute('return document.querySelector(arguments[0]) !== null', [css]);

/** The row numbers of the table, top to bottom. */
const rowNumbers = (session) =>
  session.execute(`return [...document.querySelectorAll('table.matrix tbody tr[data-evidence] .ev-number')]
    .map((node) => node.textContent);`);

const headers = (session) =>
  session.execute(`return [...document.querySelectorAll('table.matrix thead tr.head-row th')]
    .map((node) => node.textContent);`);

/** Replaces a field's text as a user does: click it, select it all, type, and leave it. */
async function retype(session, key, text, leave = TAB) {
  await click(session, `[data-key="${key}"]`);
  await session.execute('document.activeElement.select()');
  await typeKeys(session, text + leave);
}

async function audit(session, what) {
  if ((await session.execute('return typeof axe')) !== 'object') await session.execute(AXE);
  const result = await session.executeAsync(`const done = arguments[0];
    axe.run(document, { resultTypes: ['violations'] }).then(
      (r) => done(r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '))),
      (e) => done([String(e)]));`);
  assert.deepEqual(result, [], `${what}: serious or critical violations`);
}

test('evidence details seen, edited, saved, shown as columns and sorted by', async () => {
  const dir = await realpath(await mkdtemp(path.join(tmpdir(), 'veradin-e2e-details-')));
  const file = path.join(dir, 'details.ach');
  await withAppIn(await freshHome(), async (session) => {
    await welcomeShown(session);
    await click(session, '[data-key="welcome-example"]');
    await waitFor(() => present(session, '[data-key="cell:0:0"]'), { what: 'the worked example' });
    assert.equal(await present(session, '[data-key="ev-date:0"]'), false, 'details start hidden');

    // The panel of E1 shows its details as the file holds them.
    await click(session, '[data-key="cell:0:0"]');
    await waitFor(() => present(session, '.rating-panel'), { what: 'the rating panel' });
    const details = {};
    for (const field of ['code', 'date', 'time', 'type', 'link'])
      details[field] = await value(session, `panel-${field}:0`);
    assert.deepEqual(details, {
      code: 'E1',
      date: '2024-03-01',
      time: '08:00',
      type: 'OBSERVATION',
      link: '',
    });
    assert.equal(
      await session.execute(
        `return document.querySelector('[data-key="panel-date:0"]').placeholder`,
      ),
      'YYYY-MM-DD',
    );

    // A link the host would refuse leaves Open disabled; a web link enables it, and the
    // host answers the click (this machine has no browser, so with its failure text).
    const open = `return document.querySelector('[data-key="panel-link-open:0"]').disabled`;
    await retype(session, 'panel-link:0', 'javascript:alert(1)');
    assert.equal(await session.execute(open), true);
    await retype(session, 'panel-link:0', 'https://example.org/report');
    assert.equal(await session.execute(open), false);
    const url = await session.command('GET', '/url');
    await click(session, '[data-key="panel-link-open:0"]');
    const after = await pageState(session);
    assert.equal(await session.command('GET', '/url'), url, 'the page never navigates to a link');
    // Without a browser on this machine the host's failure names the link.
    if (after.error !== null) {
      assert.ok(after.error.startsWith('https://example.org/report: '), after.error);
      await click(session, '[data-key="error-dismiss"]');
    }
    const refused = await session.invoke('open_link', { link: 'javascript:alert(1)' });
    assert.deepEqual(refused, {
      ok: false,
      error: 'javascript:alert(1): only web and file links can be opened',
    });

    await retype(session, 'panel-type:0', 'REPORT');
    await retype(session, 'panel-date:0', '2024-02-29');
    await shot(session, 'details-panel');
    await audit(session, 'the rating panel with its details');
    await press(session, '\uE00C');
    await waitFor(async () => !(await present(session, '.rating-panel')), {
      what: 'the panel to close',
    });

    // Save As through the real panel, then read the file back.
    const main = await mainWindow();
    await menu(session, 'save');
    let panel;
    await waitFor(
      async () => {
        panel = (await visibleWindows('--classname', 'veradin')).find((id) => id !== main);
        return Boolean(panel);
      },
      { what: 'the save panel' },
    );
    await pressInWindow(panel, 'ctrl+a');
    await run('xdotool', ['type', '--delay', '20', file]);
    await run('xdotool', ['key', 'Return']);
    await waitFor(async () => (await pageState(session)).path === file, { what: 'the save' });
    const loaded = await session.invoke('load_project', { path: file });
    assert.equal(loaded.ok, true, loaded.error);
    const e1 = loaded.value.project.matrices[0].evidence[0];
    assert.deepEqual(
      [e1.type, e1.date, e1.time, e1.code, e1.link],
      ['REPORT', '2024-02-29', '08:00', 'E1', 'https://example.org/report'],
    );

    // View > Show Evidence Details through the real menu: F10 opens the first menu of the
    // bar (Veradin and View share their mnemonic), Right three times opens View with no
    // item selected, and the fourth item down is Show Evidence Details.
    await pressInWindow(main, 'F10', 'Right', 'Right', 'Right', 'Down', 'Down', 'Down', 'Down');
    await shot(session, 'details-view-menu');
    await run('xdotool', ['key', 'Return']);
    await waitFor(() => present(session, '[data-key="ev-date:0"]'), { what: 'the detail columns' });
    assert.deepEqual((await headers(session)).slice(-7), [
      'Code',
      'Date',
      'Type',
      'Credibility',
      'Relevance',
      'Flag',
      '',
    ]);

    // A date edited in the table.
    await retype(session, 'ev-date:2', '2024-02-27', ENTER);
    await waitFor(
      async () => (await pageState(session)).project.matrices[0].evidence[2].date === '2024-02-27',
      { what: 'the date to be stored' },
    );

    // Hidden again, then sorted by Date: the columns come back, the rows in date order.
    await menu(session, 'show-details');
    await waitFor(async () => !(await present(session, '[data-key="ev-date:0"]')), {
      what: 'the columns to hide',
    });
    assert.deepEqual((await headers(session)).slice(-4), ['Credibility', 'Relevance', 'Flag', '']);
    await click(session, '[data-key="enter-evidence"]');
    await click(session, '[data-key="leave-evidence-confirm"]');
    await waitFor(
      async () =>
        !(await session.execute(
          `return document.querySelector('[data-key="sort-select"]').disabled`,
        )),
      {
        what: 'the scores to show',
      },
    );
    // The sort control chosen from the keyboard: typing "Da" on it picks Date straight
    // from Entry order (past Diagnosticity, which orders by nothing hidden).
    await click(session, '[data-key="sort-select"]');
    await typeKeys(session, 'Da');
    await waitFor(
      async () =>
        (await session.execute(
          `return document.querySelector('[data-key="sort-select"]').value`,
        )) === 'date',
      {
        what: 'the sort key Date',
      },
    );
    await waitFor(() => present(session, '[data-key="ev-date:0"]'), {
      what: 'the columns for the date order',
    });
    assert.deepEqual(await rowNumbers(session), ['E3', 'E1', 'E2', 'E4', 'E5']);
    // Tab on: WebKit repaints a focused select's label chosen by typing only when it blurs.
    await typeKeys(session, TAB);
    await shot(session, 'details-columns');
    await audit(session, 'the table with its details');
  });
});
