// Exports in the real application: the worked example exported to CSV and HTML through
// the File menu ids, the system's save panel answered from the keyboard, and the written
// files compared with what the page's builders make of the same state; the spreadsheet
// chosen in the native menu and read back by LibreOffice; the HTML export printed to PDF by
// Chromium and its pages read back with poppler.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import {
  OUTPUT,
  pressInWindow,
  requireCommands,
  screenshot,
  visibleWindows,
  withApp,
} from './app.js';
import { firstPageShot, pdfPages, printThroughDialog, wordsOf } from './print.js';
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

// ---- The spreadsheet ------------------------------------------------------------

const READ_WORKBOOK = fileURLToPath(
  new URL('../../app/native/tests/read_workbook.py', import.meta.url),
);
const CHOOSE_MENU_ITEM = fileURLToPath(new URL('./tools/choose_menu_item.py', import.meta.url));

// Names a spreadsheet is tempted to run, convert or mangle; the first six name hypotheses
// too (as many as the window shows side by side without scrolling).
const HOSTILE = [
  '=1+1',
  '007',
  '2024-05-01',
  'say "hi", then',
  '\u0641\u0631\u0636\u064a\u0629',
  '\u5047\u8bbe \u{1f642}',
  '+1 source',
  '@SUM(A1)',
  '\tTabbed',
  '1e5',
  '50%',
  '1/2',
];
const HOSTILE_HYPOTHESES = HOSTILE.slice(0, 6);

// A project put straight into the page: a matrix with these hypotheses and a row per row
// name, rated in a pattern, and a second matrix whose name clashes with the first's as a
// sheet name.
const LOAD_PROJECT = `const [names, rowNames, done] = arguments;
  const ratings = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected', null];
  const matrix = (name, n) => ({
    attributes: [], name, sort: '', colorScheme: '', customColors: null, columns: [],
    hypotheses: names.slice(0, n).map((text) => ({ attributes: [], name: text, extra: [] })),
    evidence: rowNames.map((text, e) => ({
      attributes: [], number: String(e + 1), code: '', name: text, date: '', time: '',
      link: '', notes: '', type: '', credibility: 'medium', relevance: 'high',
      flag: e % 3 === 0 ? 'red' : 'none',
      values: names.slice(0, n).map((_, h) => ratings[(e * (h + 1)) % 6]), extra: [],
    })),
    ratingsQuestion: 'expectedness', veradinAttributes: [], veradinExtra: [], extra: [],
  });
  import('./main.js').then(async ({ controller }) => {
    for (const dialog of document.querySelectorAll('dialog')) dialog.remove();
    const project = { attributes: [], classification: 'Restricted', title: 'Hostile names',
      lastIndex: String(rowNames.length), extra: [],
      matrices: [matrix('Case: A/B', names.length), matrix('case: a/b', 2)] };
    await controller.files.loadUntitled(async () => project);
    await controller.settle();
  }).then(() => done(null), (e) => done(String(e)));`;

async function loadProject(session, names, rowNames) {
  const failure = await session.executeAsync(LOAD_PROJECT, [names, rowNames]);
  assert.equal(failure, null);
}

// The current matrix as the window shows it: names, row labels, symbols and score texts.
const WINDOW_TABLE = `const table = document.querySelector('table.matrix');
  const shown = (cell) => cell.querySelector('input, textarea')?.value ?? cell.textContent;
  const texts = (css) => [...table.querySelectorAll(css)].map((cell) => cell.textContent);
  return {
    hypotheses: [...table.querySelectorAll('thead tr.head-row th[data-hypothesis]')].map(shown),
    cells: [...table.querySelectorAll('tbody tr')].map((tr) =>
      [...tr.querySelectorAll('td.cell')].map((td) => td.textContent)),
    db: texts('tfoot tr.score-db td').filter((text) => text !== ''),
    legacy: texts('tfoot tr.score-legacy td').filter((text) => text !== ''),
  };`;

/** The sheets of `file` as LibreOffice (headless, in `locale`) shows their cells, by name. */
async function libreOfficeSheets(file, locale) {
  const folder = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-calc-'));
  const { stdout } = await run(
    '/usr/bin/python3',
    [READ_WORKBOOK, 'libreoffice', file, locale, folder],
    { maxBuffer: 1 << 24, timeout: 240000 },
  );
  return JSON.parse(stdout).sheets;
}

test('File → Export Spreadsheet… writes a workbook whose cells LibreOffice reads as the window shows them', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-xlsx-'));
  const file = path.join(dir, 'hostile.xlsx');
  // The native menu is reached through the accessibility tree.
  const env = { ...process.env };
  delete env.NO_AT_BRIDGE;
  await withApp(
    [],
    async (session) => {
      await waitFor(() => session.execute(PAGE_READY), {
        what: 'the page to boot',
        timeout: 30000,
      });
      await requireCommands(session, 'write_spreadsheet');
      const labels = HOSTILE.map((name) => `${name} report`);
      await loadProject(session, HOSTILE_HYPOTHESES, labels);
      await menu(session, 'enter-evidence');
      await waitFor(() => session.execute(LEAVE_ENTER_EVIDENCE), { what: 'the scores to show' });
      const window = await session.execute(WINDOW_TABLE);
      assert.equal(window.db.length, HOSTILE_HYPOTHESES.length);

      const before = await applicationWindows();
      await waitFor(
        () =>
          run('/usr/bin/python3', [CHOOSE_MENU_ITEM, 'File', 'Export Spreadsheet\u2026'], {
            env,
          }).then(
            () => true,
            () => false,
          ),
        { what: 'File → Export Spreadsheet… in the accessibility tree' },
      );
      await answerSavePanel(before, file);
      await waitFor(
        () =>
          stat(file).then(
            () => true,
            () => false,
          ),
        { what: `${file} to be written` },
      );
      await screenshot(path.join(OUTPUT, 'export-spreadsheet.png'));
      assert.equal(
        await session.execute(`return document.querySelector('.error-bar')?.textContent ?? null;`),
        null,
      );

      const sheets = await libreOfficeSheets(file, 'en_US.UTF-8');
      assert.deepEqual(Object.keys(sheets).sort(), ['Case_ A_B', 'case_ a_b (2)']);
      const rows = sheets['Case_ A_B'];
      assert.deepEqual(rows[0], [
        'Evidence',
        ...window.hypotheses,
        'Credibility',
        'Relevance',
        'Flag',
        'Diagnosticity',
      ]);
      assert.deepEqual(window.hypotheses, HOSTILE_HYPOTHESES);
      const n = HOSTILE_HYPOTHESES.length;
      labels.forEach((label, r) => {
        const row = rows[r + 1];
        assert.equal(row[0], `E${r + 1} ${label}`);
        assert.deepEqual(row.slice(1, n + 1), window.cells[r]);
        assert.deepEqual(row.slice(n + 1, n + 4), ['medium', 'high', r % 3 === 0 ? 'R' : '\u00b7']);
        assert.match(row[n + 4], /^\d+\.\d dB$/);
      });
      // The score rows show the window's numbers: a value that rounds to zero may keep its
      // minus sign in the window's text and lose it in the spreadsheet's format.
      const [db, legacy] = rows.slice(labels.length + 1);
      assert.equal(db[0], 'Weight of evidence');
      assert.deepEqual(
        db
          .slice(1)
          .map((text) => (text === '' ? '' : [parseFloat(text) + 0, text.endsWith(' dB')])),
        [...window.db.map((text) => [parseFloat(text) + 0, true]), '', '', '', ''],
      );
      assert.deepEqual(legacy, ['Inconsistency Score', ...window.legacy, '', '', '', '']);

      // The workbook as LibreOffice prints it, to look at.
      const folder = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-calc-pdf-'));
      await run(
        'soffice',
        [
          `-env:UserInstallation=${pathToFileURL(path.join(folder, 'profile')).href}`,
          '--headless',
          '--convert-to',
          'pdf',
          '--outdir',
          folder,
          file,
        ],
        { timeout: 180000 },
      );
      await run('pdftoppm', [
        ...['-r', '80', '-png', '-f', '1', '-l', '1'],
        path.join(folder, 'hostile.pdf'),
        path.join(OUTPUT, 'export-spreadsheet-calc'),
      ]);
    },
    { env },
  );
});

// ---- The HTML export on paper ---------------------------------------------------

// A matrix too wide for a portrait page: ten hypotheses, and rows of one to three lines so
// that page breaks fall where a row could split.
const WIDE = Array.from({ length: 10 }, (_, h) => `H${h + 1} Hypothesis ${h + 1}`);
const wideRows = (count) =>
  Array.from(
    { length: count },
    (_, r) =>
      `start${r + 1} ${'a report that runs over more than one line '.repeat((r % 3) + 1)}end${r + 1}`,
  );

/** `html` (a file) printed to PDF by headless Chromium, as its Print does. */
async function printToPdf(html) {
  const folder = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-print-'));
  const pdf = path.join(folder, 'printed.pdf');
  await run(
    'chromium',
    [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      `--user-data-dir=${folder}`,
      '--no-pdf-header-footer',
      `--print-to-pdf=${pdf}`,
      pathToFileURL(html).href,
    ],
    { timeout: 120000 },
  );
  return pdf;
}

test('the HTML export prints every column, the header row on each page, whole rows and the scores once', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-print-'));
  const file = path.join(dir, 'wide.html');
  const rowNames = wideRows(40);
  await withApp([], async (session) => {
    await waitFor(() => session.execute(PAGE_READY), { what: 'the page to boot', timeout: 30000 });
    await loadProject(session, WIDE, rowNames);
    await menu(session, 'enter-evidence');
    await waitFor(() => session.execute(LEAVE_ENTER_EVIDENCE), { what: 'the scores to show' });
    const before = await applicationWindows();
    await menu(session, 'export-html');
    await answerSavePanel(before, file);
    await waitFor(
      () =>
        stat(file).then(
          () => true,
          () => false,
        ),
      { what: `${file} to be written` },
    );
  });

  const pdf = await printToPdf(file);
  const pages = await pdfPages(pdf);
  assert.ok(pages.length > 1, 'forty rows take more than one page');
  const where = (text) => wordsOf(pages, text);
  for (const [index, page] of pages.entries()) {
    // Every column on the page, the header row on every page.
    const flag = page.words.filter((word) => word.text === 'Flag');
    assert.equal(flag.length, 1, `the header row on page ${index + 1}`);
    assert.ok(flag[0].x1 <= page.width, `the Flag column on page ${index + 1}`);
    assert.ok(
      page.words.some((word) => word.text === 'H10'),
      `H10 on page ${index + 1}`,
    );
  }
  // Whole rows: each starts and ends on the same page.
  rowNames.forEach((_, r) => {
    const [start] = where(`start${r + 1}`);
    const [end] = where(`end${r + 1}`);
    assert.equal(start.page, end.page, `row ${r + 1} on one page`);
  });
  // The score rows once, after the last row.
  const weight = where('Weight');
  assert.equal(weight.length, 1, 'the score rows once');
  const [last] = where(`end${rowNames.length}`);
  assert.equal(weight[0].page, pages.length - 1);
  assert.ok(weight[0].y0 > last.y1, 'after the last row');
  // The symbols centred: in one column, symbols of different widths share a centre.
  const first = pages[0].words;
  const [h1, h2] = ['H1', 'H2'].map((name) => first.find((word) => word.text === name));
  const column = first.filter(
    (word) =>
      ['--', '-', '0', '+', '++', 'NA'].includes(word.text) &&
      word.x0 > h1.x0 - 2 &&
      word.x1 < h2.x0,
  );
  const centres = column.map((word) => (word.x0 + word.x1) / 2);
  const lefts = column.map((word) => word.x0);
  assert.ok(column.length >= 6, 'a column of symbols');
  assert.ok(Math.max(...centres) - Math.min(...centres) < 1, `centred: ${centres}`);
  assert.ok(Math.max(...lefts) - Math.min(...lefts) > 2, 'not left-aligned');

  await firstPageShot(pdf, 'export-html-printed');
});

// The window's own print, through the system's print dialog to a PDF file. WebKit's print
// neither repeats a table's header row nor keeps a table row off a page break, so those two
// are the HTML export's; the window's print must still hold every column and every name.
test("the window's print holds every column and every name whole, and the score rows once", async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-window-print-'));
  const rowNames = wideRows(60);
  // "Print to File" writes output.pdf in the folder the application was started in.
  const pdf = path.join(dir, 'output.pdf');
  await withApp(
    [],
    async (session) => {
      await waitFor(() => session.execute(PAGE_READY), {
        what: 'the page to boot',
        timeout: 30000,
      });
      await loadProject(session, WIDE, rowNames);
      await menu(session, 'enter-evidence');
      await waitFor(() => session.execute(LEAVE_ENTER_EVIDENCE), { what: 'the scores to show' });
      await printThroughDialog(session, pdf);
    },
    { cwd: dir },
  );

  const pages = await pdfPages(pdf);
  const where = (text) => wordsOf(pages, text);
  const [flag] = where('Flag');
  assert.ok(flag && flag.x1 <= pages[flag.page].width, 'the Flag column on the page');
  assert.equal(where('H10').length, 1, 'the last hypothesis on the page');
  // Whole names: a row's last word is printed, not cut off at the column's edge.
  rowNames.forEach((_, r) => {
    assert.equal(where(`end${r + 1}`).length, 1, `row ${r + 1}'s name whole`);
  });
  const weight = where('Weight');
  assert.equal(weight.length, 1, 'the score rows once');
  assert.equal(weight[0].page, pages.length - 1, 'after the last row');
  await firstPageShot(pdf, 'window-printed');
});
