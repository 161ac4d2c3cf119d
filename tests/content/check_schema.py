#!/usr/bin/env python3
"""Validates scenario files against docs/scenario.schema.json: the schema must accept the sample
story as written and reject a file with a misspelt key, so editors neither nag nor miss typos."""
import json
import sys

import jsonschema


def main(schema_path, files):
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    failed = False
    for path in files:
        with open(path, encoding="utf-8") as f:
            story = json.load(f)
        for error in validator.iter_errors(story):
            print(f"{path}: {'/'.join(map(str, error.path))}: {error.message}")
            failed = True
        if story.get("body"):
            typo = json.loads(json.dumps(story))
            typo["body"][0]["wiat"] = 1
            if validator.is_valid(typo):
                print(f"{path}: the schema accepts the misspelt key \"wiat\"")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
