// Generated projects for the measurements in the real web view: one matrix of `rows` evidence
// rows and `hypotheses` hypotheses, each cell rated by `rate(row, hypothesis)`.

export const RATINGS = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected'];

export function generatedProject(rows, hypotheses, rate, { title = '' } = {}) {
  const evidence = Array.from({ length: rows }, (_, i) => ({
    attributes: [],
    number: String(i + 1),
    code: '',
    name: `Evidence ${i + 1}`,
    date: '',
    time: '',
    link: '',
    notes: '',
    type: '',
    credibility: ['low', 'medium', 'high'][i % 3],
    relevance: ['low', 'medium', 'high'][(i * 7) % 3],
    flag: 'none',
    values: Array.from({ length: hypotheses }, (_, h) => rate(i, h)),
    extra: [],
  }));
  const matrix = {
    attributes: [],
    name: `${rows} x ${hypotheses}`,
    sort: '',
    colorScheme: '',
    customColors: null,
    columns: [],
    hypotheses: Array.from({ length: hypotheses }, (_, h) => ({
      attributes: [],
      name: `Hypothesis ${h + 1}`,
      extra: [],
    })),
    evidence,
    ratingsQuestion: 'expectedness',
    veradinAttributes: [],
    veradinExtra: [],
    extra: [],
  };
  return {
    attributes: [],
    classification: '',
    title,
    lastIndex: String(rows),
    matrices: [matrix],
    extra: [],
  };
}
