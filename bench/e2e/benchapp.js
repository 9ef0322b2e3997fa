'use strict';
// Runs one end-to-end benchmark: launches the application with the harness, hands it to
// `measure`, and always cleans up. A benchmark informs and never fails: an error is printed as
// "no figures" and the process exits 0.
const path = require('node:path');

const harness = path.join(__dirname, '..', '..', 'tests', 'e2e', 'harness');
const { Application } = require(path.join(harness, 'application'));

function runBenchmark(options, measure) {
  const app = new Application(options);
  const stop = () => app.dispose().finally(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  const run = async () => {
    try {
      await measure(app);
    } catch (error) {
      console.log(`no figures: ${error.message}`);
    } finally {
      await app.dispose();
    }
  };
  run().finally(() => process.exit(0));
}

module.exports = { runBenchmark, harness };
