// A long matrix in the real window: only the rows around the view are drawn, and the
// user cannot tell. Scrolling to the end shows the last rows; arrow keys walk past the
// drawn rows with the focus following; a name half typed at the top survives a scroll
// to the bottom and back. A wide matrix likewise draws only the hypothesis columns in
// view, and scrolling sideways or walking with the arrow keys never shows a gap.

import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';

import { BOOTED, OUTPUT, loadLongMatrix, screenshot, typeKeys, withApp } from './app.js';
import { waitFor } from './webdriver.js';

const ROWS = 1000;
const COLUMNS = 8;

// What the body holds and which of its rows the matrix area shows.
const SHOWN = `const wrap = document.querySelector('.matrix-wrap');
  const table = wrap.querySelector('table.matrix');
  const area = wrap.getBoundingClientRect();
  const head = table.tHead.getBoundingClientRect();
  const rows = [...table.tBodies[0].rows];
  const visible = rows
    .filter((tr) => tr.hasAttribute('data-evidence'))
    .filter((tr) => {
      const r = tr.getBoundingClientRect();
      return r.bottom > head.bottom && r.top < area.bottom;
    })
    .map((tr) => Number(tr.dataset.evidence));
  return {
    drawn: rows.filter((tr) => tr.hasAttribute('data-evidence')).length,
    spacers: rows.filter((tr) => tr.classList.contains('row-spacer')).length,
    rowCount: table.getAttribute('aria-rowcount'),
    visible,
    focused: document.activeElement?.getAttribute('data-key') ?? null,
    scrollTop: wrap.scrollTop,
    end: wrap.scrollHeight - wrap.clientHeight,
  };`;

const shown = (session) => session.execute(SHOWN);

function scrollTo(session, where) {
  return session.execute(
    `const wrap = document.querySelector('.matrix-wrap');
     wrap.scrollTop = arguments[0] === 'end' ? wrap.scrollHeight : arguments[0];`,
    [where],
  );
}

function press(session, value, times) {
  const actions = [];
  for (let i = 0; i < times; i += 1)
    actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
  return session.command('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions }],
  });
}

const ARROW_DOWN = '\uE015';
const ENTER = '\uE007';

test('a long matrix draws what is in view and follows scrolling, keys and focus', async () => {
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    await loadLongMatrix(session, ROWS, COLUMNS);

    // Entry order in Enter Evidence mode: the first rows are shown, most are not drawn.
    const start = await shown(session);
    assert.ok(start.drawn < 100, `${start.drawn} rows drawn`);
    assert.equal(start.rowCount, String(2 + ROWS));
    assert.equal(start.visible[0], 0);

    // Scrolled to the end, the last rows are drawn where they belong.
    await scrollTo(session, 'end');
    await waitFor(async () => (await shown(session)).visible.includes(ROWS - 1), {
      what: 'the last row in view',
    });
    const end = await shown(session);
    assert.ok(end.drawn < 100, `${end.drawn} rows drawn at the end`);
    assert.equal(end.scrollTop, end.end, 'the spacers keep the full height');
    assert.deepEqual(
      end.visible,
      [...end.visible].sort((a, b) => a - b),
      'rows in order',
    );
    assert.equal(end.visible.at(-1), ROWS - 1);
    await screenshot(path.join(OUTPUT, 'long-matrix-end.png'));

    // Arrow keys walk down from the top past every row drawn at first; the focus and
    // the view follow the selection.
    await scrollTo(session, 0);
    await session.executeAsync(
      `const done = arguments[0];
       import('./main.js').then(({ controller }) => controller.handlers.selectCell(0, 0)).then(() => done());`,
    );
    await press(session, ARROW_DOWN, 150);
    await waitFor(async () => (await shown(session)).focused === 'cell:150:0', {
      what: 'the focus on row 151',
    });
    const walked = await shown(session);
    assert.ok(walked.visible.includes(150), `row 151 in view: ${walked.visible}`);

    // A name half typed at the top survives a scroll to the end and back.
    await scrollTo(session, 0);
    await waitFor(async () => (await shown(session)).visible.includes(0), {
      what: 'the first row in view',
    });
    await session.execute(`const field = document.querySelector('[data-key="ev-name:0"]');
      field.focus(); field.select();`);
    await typeKeys(session, 'Half typed');
    await scrollTo(session, 'end');
    await waitFor(async () => (await shown(session)).visible.includes(ROWS - 1), {
      what: 'the end again',
    });
    await scrollTo(session, 0);
    await waitFor(async () => (await shown(session)).visible.includes(0), {
      what: 'the top again',
    });
    assert.deepEqual(
      await session.execute(`const f = document.activeElement; return [f.dataset.key, f.value];`),
      ['ev-name:0', 'Half typed'],
    );
    await press(session, ENTER, 1);
    const name = await session.executeAsync(
      `const done = arguments[0];
       import('./main.js').then(({ controller }) => done(controller.state.project.matrices[0].evidence[0].name));`,
    );
    assert.equal(name, 'Half typed');
  });
});

const WIDE_COLUMNS = 40;

// The hypothesis columns the matrix area shows (right of the row headers, which stay),
// and whether a spacer standing for columns not drawn shows anywhere there.
const SHOWN_COLUMNS = `const wrap = document.querySelector('.matrix-wrap');
  const table = wrap.querySelector('table.matrix');
  const head = table.tHead.rows[1];
  const left = head.cells[0].getBoundingClientRect().right;
  const right = wrap.getBoundingClientRect().right;
  const inView = (cell) => {
    const r = cell.getBoundingClientRect();
    return r.right > left + 1 && r.left < right - 1;
  };
  const cells = [...head.cells];
  const last = cells.findLastIndex((c) => c.hasAttribute('data-hypothesis') || c.classList.contains('col-spacer'));
  return {
    drawn: cells.filter((c) => c.hasAttribute('data-hypothesis')).length,
    visible: cells.filter((c) => c.hasAttribute('data-hypothesis') && inView(c)).map((c) => Number(c.dataset.hypothesis)),
    gap: [...table.querySelectorAll('td.col-spacer')].some(inView),
    colCount: table.getAttribute('aria-colcount'),
    trailing: cells.length - 1 - last,
    focused: document.activeElement?.getAttribute('data-key') ?? null,
    scrollLeft: wrap.scrollLeft,
    end: wrap.scrollWidth - wrap.clientWidth,
  };`;

const shownColumns = (session) => session.execute(SHOWN_COLUMNS);
const ARROW_RIGHT = '\uE014';

test('a wide matrix draws the columns in view and follows sideways scrolling and keys', async () => {
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    await loadLongMatrix(session, 300, WIDE_COLUMNS);

    const start = await shownColumns(session);
    assert.ok(start.drawn < WIDE_COLUMNS, `${start.drawn} columns drawn`);
    assert.equal(start.visible[0], 0);
    assert.equal(start.gap, false, 'no gap at the start');
    assert.equal(start.colCount, String(1 + WIDE_COLUMNS + start.trailing));

    // Scrolled to the right end, the last columns are drawn where they belong.
    await session.execute(`const wrap = document.querySelector('.matrix-wrap');
      wrap.scrollLeft = wrap.scrollWidth;`);
    await waitFor(async () => (await shownColumns(session)).visible.includes(WIDE_COLUMNS - 1), {
      what: 'the last column in view',
    });
    const end = await shownColumns(session);
    assert.equal(end.gap, false, `no gap at the end: ${end.visible}`);
    assert.equal(end.scrollLeft, end.end, 'the spacers keep the full width');
    assert.deepEqual(
      end.visible,
      [...end.visible].sort((a, b) => a - b),
      'columns in order',
    );
    await screenshot(path.join(OUTPUT, 'wide-matrix-end.png'));

    // Arrow keys walk right from the first column to the last, the view following.
    await session.execute(`document.querySelector('.matrix-wrap').scrollLeft = 0;`);
    await session.executeAsync(
      `const done = arguments[0];
       import('./main.js').then(({ controller }) => controller.handlers.selectCell(0, 0)).then(() => done());`,
    );
    await press(session, ARROW_RIGHT, WIDE_COLUMNS - 1);
    await waitFor(
      async () => (await shownColumns(session)).focused === `cell:0:${WIDE_COLUMNS - 1}`,
      {
        what: 'the focus on the last column',
      },
    );
    await waitFor(async () => !(await shownColumns(session)).gap, {
      what: 'no gap after the walk',
    });
    const walked = await shownColumns(session);
    assert.ok(walked.visible.includes(WIDE_COLUMNS - 1), `last column in view: ${walked.visible}`);
  });
});
