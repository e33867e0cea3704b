// Records in the JSON form the native side sends, shared by the page tests.

/** An evidence row with every field at its default; `fields` overrides any of them. */
export function evidenceRecord(number, fields = {}) {
  return {
    attributes: [],
    number,
    code: '',
    name: `Row ${number}`,
    date: '',
    time: '',
    link: '',
    notes: '',
    type: '',
    credibility: 'medium',
    relevance: 'medium',
    flag: 'none',
    values: [],
    extra: [],
    ...fields,
  };
}

/** A matrix with every field at its default; `fields` overrides any of them. */
export function matrixRecord(name, hypotheses, evidence, fields = {}) {
  return {
    attributes: [],
    name,
    sort: '',
    colorScheme: '',
    customColors: null,
    columns: [],
    hypotheses: hypotheses.map((n) => ({ attributes: [], name: n, extra: [] })),
    evidence,
    ratingsQuestion: 'expectedness',
    veradinAttributes: [],
    veradinExtra: [],
    extra: [],
    ...fields,
  };
}

/** A project holding `matrices`; `fields` overrides any other field. */
export function projectRecord(matrices, fields = {}) {
  return { attributes: [], classification: '', title: '', lastIndex: '', matrices, extra: [], ...fields };
}

/**
 * Gives a jsdom window the little layout a long matrix needs: every element 27 pixels
 * high, and scroll offsets on `div`s that keep what is written to them.
 */
export function fakeLayout(window, rowHeight = 27) {
  window.Element.prototype.getBoundingClientRect = function rect() {
    return { top: 0, left: 0, right: 100, bottom: rowHeight, width: 100, height: rowHeight, x: 0, y: 0 };
  };
  const offsets = new WeakMap();
  Object.defineProperty(window.HTMLDivElement.prototype, 'scrollTop', {
    configurable: true,
    get() {
      return offsets.get(this) ?? 0;
    },
    set(value) {
      offsets.set(this, Math.max(0, Number(value) || 0));
    },
  });
}
