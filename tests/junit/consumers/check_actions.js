// Reads a JUnit file as two GitHub test-report actions do, with the XML parsers they use
// (xml2js 0.6.2, xml-js 1.6.11), applies their rules (a failure or an error fails a case, a
// skipped element skips it, times in milliseconds, names trimmed), compares the cases with
// the expectations and the counts of the root and the suite with the cases.
//
//   node check_actions.js FILE.xml EXPECTED.json VALUES.json   (NODE_PATH: the parsers)
'use strict';
const fs = require('fs');
const xml2js = require('xml2js');
const xmljs = require('xml-js');

function fill(value, values) {
  if (typeof value === 'string')
    return value.replace(/@([A-Z_]+)@/g, (_, name) => values[name]);
  if (Array.isArray(value) && value.length > 0 &&
      value.every((p) => Array.isArray(p) && p.length === 2 && Number.isInteger(p[1])))
    return value.map(([piece, count]) => fill(piece, values).repeat(count)).join('');
  if (Array.isArray(value)) return value.map((v) => fill(v, values));
  if (value && typeof value === 'object')
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, fill(v, values)]));
  return value;
}

function asArray(value) {
  if (value === undefined) return [];
  return Array.isArray(value) ? value : [value];
}

// What the actions show of a case: its time in whole milliseconds, as the file gives them.
function shown(name, time, failed, skipped) {
  const result = failed ? 'failed' : skipped ? 'skipped' : 'success';
  return { name: name.trim(), time: Math.round(parseFloat(time) * 1000), result };
}

// The counts the root and the suite declare, beside those of their cases.
function counts(attributes, cases) {
  const declared = ['tests', 'failures', 'errors', 'skipped'].map((k) => parseInt(attributes[k], 10));
  const counted = [cases.length, cases.filter((c) => c.failure !== undefined).length,
    cases.filter((c) => c.error !== undefined).length,
    cases.filter((c) => c.skipped !== undefined).length];
  return { declared, counted };
}

async function viaXml2js(text) {
  const root = await xml2js.parseStringPromise(text);
  const suites = asArray(root.testsuites.testsuite);
  const cases = suites.flatMap((suite) => asArray(suite.testcase));
  return {
    cases: cases.map((c) => shown(c.$.name, c.$.time, c.failure !== undefined || c.error !== undefined,
      c.skipped !== undefined)),
    counts: [counts(root.testsuites.$, cases), ...suites.map((s) => counts(s.$, asArray(s.testcase)))],
  };
}

function viaXmlJs(text) {
  const root = xmljs.xml2js(text, { compact: true });
  const suites = asArray(root.testsuites.testsuite);
  const cases = suites.flatMap((suite) => asArray(suite.testcase));
  return {
    cases: cases.map((c) => shown(c._attributes.name, c._attributes.time,
      c.failure !== undefined || c.error !== undefined, c.skipped !== undefined)),
    counts: [counts(root.testsuites._attributes, cases),
      ...suites.map((s) => counts(s._attributes, asArray(s.testcase)))],
  };
}

async function main() {
  const [xmlPath, expectedPath, valuesPath] = process.argv.slice(2);
  const values = JSON.parse(fs.readFileSync(valuesPath, 'utf8'));
  const expected = fill(JSON.parse(fs.readFileSync(expectedPath, 'utf8')), values);
  // A null time (a run-specific one) matches any time of zero or more.
  const want = expected.cases.map((c) =>
    shown(c.name, String(c.time), c.result === 'failure' || c.result === 'error',
      c.result === 'skipped'));
  const same = (got, wanted, i) => {
    const anyTime = expected.cases[i].time === null;
    const time = anyTime && got.time >= 0 ? got.time : wanted.time;
    return JSON.stringify({ ...wanted, time }) === JSON.stringify(got);
  };
  const text = fs.readFileSync(xmlPath, 'utf8');
  const differences = [];
  for (const [pkg, version] of [['xml2js', '0.6.2'], ['xml-js', '1.6.11']]) {
    const found = require(`${pkg}/package.json`).version;
    if (found !== version) differences.push(`${pkg} ${found}, not ${version}`);
  }
  const parsers = [['xml2js', () => viaXml2js(text)], ['xml-js', async () => viaXmlJs(text)]];
  for (const [pkg, parse] of parsers) {
    let got;
    try {
      const parsed = await parse();
      got = parsed.cases;
      for (const { declared, counted } of parsed.counts) {
        if (JSON.stringify(declared) !== JSON.stringify(counted))
          differences.push(`${pkg}: counts declared ${declared}, of the cases ${counted}`);
      }
    } catch (error) {
      differences.push(`${pkg} cannot read the file: ${error.message}`);
      continue;
    }
    if (got.length !== want.length)
      differences.push(`${pkg}: ${got.length} cases, expected ${want.length}`);
    got.forEach((c, i) => {
      if (i < want.length && !same(c, want[i], i))
        differences.push(`${pkg}: ${JSON.stringify(c)} != ${JSON.stringify(want[i])}`);
    });
  }
  differences.forEach((d) => console.log(d));
  process.exitCode = differences.length ? 1 : 0;
}

main().catch((error) => {
  console.log(error.stack);
  process.exitCode = 1;
});
