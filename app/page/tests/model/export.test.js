import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { parse } from 'parse5';

import {
  buildExportRecord,
  csvField,
  escapeHtml,
  exportCsv,
  exportHtml,
  formulaGuard,
  suggestedExportName,
} from '../../model/export.js';
import {
  PageState,
  applyDecisive,
  applyProject,
  applyScores,
  decisiveTicket,
  scoreTicket,
} from '../../model/state.js';

// The worked example with the scores and decisive rows the native side computes for it.
const WORKED = JSON.parse(
  readFileSync(new URL('../export-worked-example.json', import.meta.url), 'utf8'),
);

/** The worked example on screen with scores and the decisive panel, then `changes`. */
function workedState(changes = {}, edit = () => {}) {
  const state = new PageState();
  applyProject(state, '/docs/case.achz', structuredClone(WORKED.project));
  state.enterEvidence = false;
  edit(state.project.matrices[0], state.project);
  applyScores(state, scoreTicket(state), structuredClone(WORKED.scores));
  applyDecisive(state, decisiveTicket(state), structuredClone(WORKED.decisive));
  return Object.assign(state, changes);
}

const csvLines = (text) => text.split('\r\n');

test('the worked example exports in the displayed order, with scores and symbols', () => {
  const record = buildExportRecord(workedState({ sort: 'flag', rankHypotheses: true }));
  assert.equal(
    exportCsv(record),
    [
      'Evidence,H2 Bluff,H3 Exercise,H1 Attack,Credibility,Relevance,Flag',
      'E4 No forward fuel stockpiles seen,+,+,--,high,high,R',
      'E1 Troops moved to border,++,+,++,high,high,·',
      '"E2 All leave cancelled, one regiment",+,+,++,medium,medium,·',
      'E3 Leader publicly denies intent,+,+,0,low,medium,·',
      'E5 Reservists called up,+,-,++,medium,low,·',
      'Weight of evidence,0.0 dB,-5.4 dB,-23.0 dB,,,',
      'Inconsistency Score,0,-1,-2,,,',
      '',
    ].join('\r\n'),
  );
  assert.deepEqual(record.decisive, [
    'Without E4, H1 Attack leads by 0.5 dB. (changes the leader)',
    'Without E5, H2 Bluff leads by 2.1 dB.',
  ]);
  assert.equal(record.classification, 'UNCLASSIFIED');
  assert.equal(record.matrixName, WORKED.project.matrices[0].name);
});

test('Enter Evidence mode exports entry order without scores or decisive lines', () => {
  const state = workedState({ sort: 'flag', rankHypotheses: true, enterEvidence: true });
  const record = buildExportRecord(state);
  assert.deepEqual(record.hypotheses, ['H1 Attack', 'H2 Bluff', 'H3 Exercise']);
  assert.deepEqual(
    record.rows.map((row) => row.label.slice(0, 2)),
    ['E1', 'E2', 'E3', 'E4', 'E5'],
  );
  assert.equal(record.scores, null);
  assert.deepEqual(record.decisive, []);
  assert.equal(csvLines(exportCsv(record)).length, 1 + 5 + 1);
  const html = exportHtml(record);
  assert.doesNotMatch(html, /<tfoot>|<h2>|<ul>/);
  assert.match(html, /<p class="db-explanation">Decibans: 3 dB behind/);
});

test('score lines follow what is current and switched on', () => {
  const cases = [
    ['weighted off', {}, ['Weight of evidence', 'Inconsistency Score']],
    [
      'weighted on',
      { showLegacyWeighted: true },
      ['Weight of evidence', 'Inconsistency Score', 'Weighted Inconsistency'],
    ],
    ['stale scores', { scoresStale: true, showLegacyWeighted: true }, []],
    ['no result yet', { scores: null }, []],
  ];
  for (const [name, changes, labels] of cases) {
    const record = buildExportRecord(workedState(changes));
    const lines = csvLines(exportCsv(record)).slice(6, -1);
    assert.deepEqual(
      lines.map((line) => line.split(',')[0]),
      labels,
      name,
    );
    for (const line of lines) assert.match(line, /,,,$/, name);
    const footRows = exportHtml(record).match(/<tr class="score-[^"]*">/g) ?? [];
    assert.equal(footRows.length, labels.length, name);
  }
  // The weighted row is written as plain numbers, in the displayed column order.
  const weighted = buildExportRecord(
    workedState({ showLegacyWeighted: true, rankHypotheses: true }),
  );
  assert.deepEqual(weighted.scores.weighted, ['0', '-0.707', '-4']);
});

test('a matrix without hypotheses exports the four fixed columns alone', () => {
  const state = workedState({}, (matrix) => {
    matrix.hypotheses = [];
    matrix.columns = [];
    for (const evidence of matrix.evidence) evidence.values = [];
  });
  state.scores = null;
  const record = buildExportRecord(state);
  const lines = csvLines(exportCsv(record));
  assert.equal(lines[0], 'Evidence,Credibility,Relevance,Flag');
  assert.equal(lines[1], 'E1 Troops moved to border,high,high,·');
  const html = exportHtml(record);
  assert.match(
    html,
    /<tr class="group-row"><th scope="col"><\/th><th scope="colgroup" colspan="3">Evidence quality<\/th><\/tr>/,
  );
  assert.doesNotMatch(html, /Hypotheses/);
});

test('names a spreadsheet would misread are quoted or guarded, only where they are names', () => {
  const state = workedState({ showLegacyWeighted: true }, (matrix) => {
    matrix.hypotheses[0].name = 'Attack, then retreat';
    matrix.hypotheses[1].name = '+1 source';
    matrix.hypotheses[2].name = 'The "bluff"';
    matrix.evidence[0].number = '=HYPERLINK("x")';
    matrix.evidence[1].name = 'line\r\nbreak';
  });
  const lines = csvLines(exportCsv(buildExportRecord(state)));
  assert.equal(
    lines[0],
    'Evidence,"Attack, then retreat",\'+1 source,"The ""bluff""",Credibility,Relevance,Flag',
  );
  // A label always starts with "E", so a formula in the number or name cannot lead it.
  assert.equal(lines[1], '"E=HYPERLINK(""x"") Troops moved to border",++,++,+,high,high,·');
  assert.equal(lines[2], '"E2 line', 'a line break inside a name stays inside its quotes');
  assert.equal(lines[3], 'break",++,+,+,medium,medium,·');
  // Negative scores and minus symbols are data, not formulas.
  assert.equal(lines[5], 'E4 No forward fuel stockpiles seen,--,+,+,high,high,R');
  assert.equal(lines[7], 'Weight of evidence,-23.0 dB,0.0 dB,-5.4 dB,,,');
});

test('formulaGuard looks past every blank and control character it is told to skip', () => {
  const skipped = [];
  for (let c = 0; c <= 0x20; c += 1) skipped.push(c);
  skipped.push(0xa0, 0x1680, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0xfeff);
  for (let c = 0x2000; c <= 0x200a; c += 1) skipped.push(c);
  for (const code of skipped) {
    for (const trigger of '=+-@') {
      const text = `${String.fromCharCode(code)}${String.fromCharCode(code)}${trigger}1`;
      assert.equal(formulaGuard(text), `'${text}`, `U+${code.toString(16)} then ${trigger}`);
    }
  }
  const unchanged = ['', 'a=1', ' x-1', "'=1", '\u007f=1', '\u0085=1', '\u200b=1', '(=1)', '#=1'];
  for (const text of unchanged) assert.equal(formulaGuard(text), text, JSON.stringify(text));
});

test('csvField quotes exactly the fields that need it', () => {
  const cases = [
    ['plain', 'plain'],
    ['', ''],
    ['a,b', '"a,b"'],
    ['say "no"', '"say ""no"""'],
    ['a\rb', '"a\rb"'],
    ['a\nb', '"a\nb"'],
    [' padded ', ' padded '],
    ["it's", "it's"],
  ];
  for (const [text, field] of cases) assert.equal(csvField(text), field, JSON.stringify(text));
});

test('escapeHtml escapes the ampersand first and all five characters', () => {
  assert.equal(
    escapeHtml(`<a href="x">&'</a>`),
    '&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;',
  );
  assert.equal(escapeHtml('&lt;'), '&amp;lt;');
});

test('the suggested name replaces .ach or .achz with the kind', () => {
  const cases = [
    ['/docs/case.achz', 'csv', 'case.csv'],
    ['/docs/Case.ACH', 'html', 'Case.html'],
    ['/docs/notes.txt', 'csv', 'notes.txt.csv'],
    [null, 'csv', 'untitled.csv'],
    ['C:\\cases\\brief.AchZ', 'html', 'brief.html'],
    ['/docs/case.ach.achz', 'csv', 'case.ach.csv'],
    ['/docs/.ach', 'csv', '.ach.csv'],
    ['/docs/', 'csv', 'untitled.csv'],
  ];
  for (const [path, kind, name] of cases) assert.equal(suggestedExportName(path, kind), name, path);
});

test('decisive lines name rows and leaders that are gone by position and as empty', () => {
  const cases = [
    [
      { rows: [{ row: 9, leader: null, margin: 1.25, flips: false }], smallestMargin: null },
      ['Without E10,  leads by 1.3 dB.'],
    ],
    [{ rows: [], smallestMargin: null }, ['No single row changes the leading hypothesis.']],
    [
      { rows: [], smallestMargin: [2, 4.25] },
      ['No single row changes the leading hypothesis. Smallest margin after removing E3: 4.3 dB.'],
    ],
  ];
  for (const [decisive, lines] of cases) {
    assert.deepEqual(buildExportRecord(workedState({ decisive })).decisive, lines);
  }
});

test('classification stands before the heading and after the last section, unless blank', () => {
  const cases = [
    ['SECRET//<NOFORN>', 2],
    ['   ', 0],
    ['', 0],
  ];
  for (const [classification, count] of cases) {
    const html = exportHtml(
      buildExportRecord(
        workedState({}, (m, project) => {
          project.classification = classification;
        }),
      ),
    );
    const lines = html.match(/<p class="classification">[^<]*<\/p>/g) ?? [];
    assert.equal(lines.length, count, JSON.stringify(classification));
    if (count) {
      assert.equal(lines[0], '<p class="classification">SECRET//&lt;NOFORN&gt;</p>');
      assert.ok(html.indexOf(lines[0]) < html.indexOf('<h1>'));
      assert.ok(html.endsWith(`</ul>${lines[0]}</body></html>`));
    }
    // The CSV never carries it.
    assert.doesNotMatch(exportCsv(buildExportRecord(workedState())), /UNCLASSIFIED/);
  }
});

// ---- Read back by real parsers --------------------------------------------------

test('a CSV reader gets back the same cells, with no byte-order mark', (t) => {
  const record = buildExportRecord(
    workedState({ showLegacyWeighted: true, sort: 'weight' }, (m) => {
      m.hypotheses[0].name = 'Attack, "then" retreat';
      m.evidence[2].name = 'multi\nline';
    }),
  );
  const csv = exportCsv(record);
  const python = spawnSync(
    '/usr/bin/python3',
    [
      '-c',
      'import csv,io,json,sys; print(json.dumps(list(csv.reader(io.StringIO(sys.stdin.read(), newline="")))))',
    ],
    { input: csv, encoding: 'utf8' },
  );
  if (python.error) return t.skip('no /usr/bin/python3');
  assert.equal(python.status, 0, python.stderr);
  assert.notEqual(csv.charCodeAt(0), 0xfeff);
  const expected = [
    ['Evidence', ...record.hypotheses, 'Credibility', 'Relevance', 'Flag'],
    ...record.rows.map((row) => [
      row.label,
      ...row.cells,
      row.credibility,
      row.relevance,
      row.flag,
    ]),
    ['Weight of evidence', ...record.scores.db, '', '', ''],
    ['Inconsistency Score', ...record.scores.legacy, '', '', ''],
    ['Weighted Inconsistency', ...record.scores.weighted, '', '', ''],
  ];
  assert.deepEqual(JSON.parse(python.stdout), expected);
});

const element = (node, tag) => node.childNodes?.filter((child) => child.tagName === tag) ?? [];
const find = (node, tag) => {
  if (node.tagName === tag) return node;
  for (const child of node.childNodes ?? []) {
    const hit = find(child, tag);
    if (hit) return hit;
  }
  return null;
};
const text = (node) =>
  node.nodeName === '#text' ? node.value : (node.childNodes ?? []).map(text).join('');
const attr = (node, name) => node.attrs.find((a) => a.name === name)?.value;

test('an HTML5 parser reads the page without error and finds the matrix table', () => {
  const record = buildExportRecord(
    workedState({ showLegacyWeighted: true, rankHypotheses: true }, (m) => {
      m.evidence[0].name = 'Troops <moved> & "massed"';
    }),
  );
  const html = exportHtml(record);
  assert.doesNotMatch(html, /\n[^]*<\/style>[^]*\n/, 'line breaks only inside the style text');
  const errors = [];
  const doc = parse(html, { onParseError: (error) => errors.push(error.code) });
  assert.deepEqual(errors, []);

  const style = text(find(doc, 'style'));
  // The centring rule is as specific as the table's rule for every cell and comes after it.
  const rules = style.split('\n');
  assert.ok(
    rules.indexOf('table.matrix td.cell { text-align: center; min-width: 40px; }') >
      rules.findIndex((rule) => rule.startsWith('table.matrix th, table.matrix td {')),
  );
  assert.ok(rules.includes('table.matrix tfoot { display: table-row-group; }'));
  assert.ok(rules.includes('  table.matrix tr { break-inside: avoid; }'));
  assert.equal(text(find(doc, 'title')), `${record.matrixName} — Veradin`);

  const table = find(doc, 'table');
  assert.equal(attr(table, 'class'), 'matrix');
  const [thead, tbody, tfoot] = ['thead', 'tbody', 'tfoot'].map((tag) => element(table, tag)[0]);
  const [groupRow, headRow] = element(thead, 'tr');
  assert.deepEqual(
    element(groupRow, 'th').map((th) => [text(th), attr(th, 'colspan') ?? null]),
    [
      ['', null],
      ['Hypotheses', '3'],
      ['Evidence quality', '3'],
    ],
  );
  assert.deepEqual(element(headRow, 'th').map(text), [
    'Evidence',
    ...record.hypotheses,
    'Credibility',
    'Relevance',
    'Flag',
  ]);

  const bodyRows = element(tbody, 'tr');
  assert.equal(bodyRows.length, record.rows.length);
  const first = bodyRows[0];
  assert.equal(text(element(first, 'th')[0]), 'E1 Troops <moved> & "massed"');
  assert.deepEqual(
    element(first, 'td').map((td) => [attr(td, 'class'), text(td)]),
    [
      ['cell v-veryExpected', '++'],
      ['cell v-expected', '+'],
      ['cell v-veryExpected', '++'],
      ['grade', 'high'],
      ['grade', 'high'],
      ['flag', '·'],
    ],
  );
  assert.deepEqual(
    element(tfoot, 'tr').map((tr) => [attr(tr, 'class'), element(tr, 'td').length]),
    [
      ['score-db', 6],
      ['score-legacy', 6],
      ['score-legacy-weighted', 6],
    ],
  );
  assert.deepEqual(element(find(doc, 'ul'), 'li').map(text), record.decisive);
});

test('every cell class matches its symbol, and unknown symbols show as not applicable', () => {
  const record = {
    classification: '',
    matrixName: 'M',
    hypotheses: ['a', 'b', 'c', 'd', 'e', 'f', 'g'],
    rows: [
      {
        label: 'E1 x',
        cells: ['--', '-', '0', '+', '++', 'NA', '?'],
        credibility: 'low',
        relevance: 'low',
        flag: '·',
      },
    ],
    scores: null,
    explanation: '',
    decisive: [],
  };
  const classes = [...exportHtml(record).matchAll(/<td class="cell ([^"]+)">/g)].map((m) => m[1]);
  assert.deepEqual(classes, [
    'v-veryUnexpected',
    'v-unexpected',
    'v-noBearing',
    'v-expected',
    'v-veryExpected',
    'v-na',
    'v-na',
  ]);
});

test('there is nothing to export without a current matrix', () => {
  const state = new PageState();
  assert.equal(buildExportRecord(state), null);
  applyProject(state, null, { ...structuredClone(WORKED.project), matrices: [] });
  assert.equal(buildExportRecord(state), null);
});
