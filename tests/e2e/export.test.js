// Exports in the real application: the worked example exported to CSV and HTML through
// the File menu ids, the system's save panel answered from the keyboard, and the written
// files compared with what the page's builders make of the same state.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { pressInWindow, requireCommands, visibleWindows, withApp } from './app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);

const PAGE_READY = `return !!document.querySelector('#app .ui') && typeof window.__veradinEvent === 'function';`;

function menu(session, id) {
  return session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [id]);
}

// Panels may have no title, so they are found by the application's window class.
const applicationWindows = () => visibleWindows('--classname', 'veradin');

/** Waits for the save panel to appear and chooses `file` in it from the keyboard. */
async function answerSavePanel(before, file) {
  const panel = await waitFor(
    async () => (await applicationWindows()).find((id) => !before.includes(id)),
    { what: 'the save panel' },
  );
  // The name field has the focus and holds the suggested name; a full path replaces it.
  await pressInWindow(panel, 'ctrl+a');
  await run('xdotool', ['type', '--delay', '10', file]);
  await run('xdotool', ['key', 'Return']);
}

// What the page's builders make of the state on screen, once queued work and scoring
// have settled.
const EXPECTED = `const [done] = arguments;
  Promise.all([import('./main.js'), import('./model/export.js')])
    .then(async ([main, exporter]) => {
      const { controller } = main;
      await controller.tail;
      await controller.settle();
      const record = exporter.buildExportRecord(controller.state);
      done({
        csv: exporter.exportCsv(record),
        html: exporter.exportHtml(record),
        rows: record.rows.length,
        scores: record.scores,
        csvName: exporter.suggestedExportName(controller.state.path, 'csv'),
      });
    })
    .catch((error) => done({ failed: String(error) }));`;

const LEAVE_ENTER_EVIDENCE = `const confirm = [...document.querySelectorAll('dialog[open] button')]
    .find((button) => button.textContent.trim() === 'Show scores');
  if (confirm) confirm.click();
  return !!document.querySelector('table.matrix tfoot tr.score-db td:not(:empty)');`;

test('the worked example exports to CSV and HTML through the menu and the save panel', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-export-'));
  await withApp([], async (session) => {
    await waitFor(() => session.execute(PAGE_READY), { what: 'the page to boot', timeout: 30000 });
    await requireCommands(session, 'pick_export_path');

    await menu(session, 'open-example');
    await waitFor(
      () =>
        session.execute(`return document.querySelectorAll('table.matrix tbody tr').length === 5;`),
      { what: 'the worked example' },
    );
    await menu(session, 'enter-evidence');
    await waitFor(() => session.execute(LEAVE_ENTER_EVIDENCE), { what: 'the scores to show' });

    const expected = await session.executeAsync(EXPECTED);
    assert.equal(expected.failed, undefined, expected.failed);
    assert.equal(expected.csvName, 'untitled.csv');
    assert.equal(expected.rows, 5);
    assert.equal(expected.scores?.db.length, 3, 'the export carries the scores on screen');

    for (const kind of ['csv', 'html']) {
      const file = path.join(dir, `worked-example.${kind}`);
      const before = await applicationWindows();
      await menu(session, `export-${kind}`);
      await answerSavePanel(before, file);
      await waitFor(
        () =>
          stat(file).then(
            () => true,
            () => false,
          ),
        { what: `${file} to be written` },
      );
      assert.equal(await readFile(file, 'utf8'), expected[kind], kind);
      assert.equal(
        await session.execute(`return document.querySelector('.error-bar')?.textContent ?? null;`),
        null,
      );
    }
  });
});
