#!/usr/bin/env python3
"""Writes JSON documents shaped like the well-known public benchmark ones,
each minified and indented with spaces, for json_bench and parse_memory.

    make_public_json.py OUT_DIR [MEGABYTES]

Writes, each of about MEGABYTES (default 1) when minified:
    coordinates.json   a map's feature collection: polygons as long arrays of
                       coordinate pairs with 15-digit decimals
    catalog.json       an events catalog: many small objects keyed by id,
                       short arrays of ids, prices, nulls
    timeline.json      a social-media timeline: records of users, entities and
                       long Unicode texts (raw UTF-8 and \\u escapes, quotes,
                       brackets)
and beside each NAME.json its NAME-indented.json (json.dump with indent=2).
The same arguments write the same bytes.
"""
import json
import os
import random
import sys


def measure(value):
    """Bytes of the value minified."""
    return len(json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode("utf-8")) + 1


def coordinates(rng, target):
    features = []
    size = 0
    while size < target:
        ring = []
        x, y = rng.uniform(-140, -50), rng.uniform(40, 80)
        for _ in range(rng.randint(200, 2000)):
            x += rng.uniform(-0.01, 0.01)
            y += rng.uniform(-0.01, 0.01)
            ring.append([float("%.15f" % x), float("%.15f" % y)])
        ring.append(ring[0])
        features.append({"type": "Feature", "properties": {"name": "Region %d" % len(features)},
                         "geometry": {"type": "Polygon", "coordinates": [ring]}})
        size += measure(features[-1])
    return {"type": "FeatureCollection", "features": features}


WORDS = ["Ópera", "Concierto", "Sinfonía", "Ballet", "Théâtre", "Orchestre", "Récital", "Jazz", "Danse", "Musique"]


def catalog(rng, target):
    events, performances = {}, []
    size = 0
    event_id = 138586341
    while size < target:
        event_id += rng.randint(1, 50)
        events[str(event_id)] = {
            "description": None, "id": event_id, "logo": rng.choice([None, "/images/UE0AAAAACEKo6QAAAAZDSVRM"]),
            "name": " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 4))),
            "subTopicIds": [337184 + rng.randint(0, 100) for _ in range(rng.randint(1, 4))],
            "subjectCode": None, "subtitle": None,
            "topicIds": [324846099 + rng.randint(0, 1000) for _ in range(rng.randint(1, 3))]}
        performances.append({
            "eventId": event_id, "id": 339887544 + len(performances), "logo": None, "name": None,
            "prices": [{"amount": rng.randint(9, 300) * 1000, "audienceSubCategoryId": 337100890,
                        "seatCategoryId": 338937295 + k} for k in range(rng.randint(1, 6))],
            "seatCategories": [{"areas": [{"areaId": 205705994 + a, "blockIds": []} for a in range(rng.randint(1, 4))],
                                "seatCategoryId": 338937295 + k} for k in range(rng.randint(1, 3))],
            "seatMapImage": None, "start": 1372615200000 + rng.randint(0, 10**9), "venueCode": "PLEYEL_PLEYEL"})
        size += measure(events[str(event_id)]) + measure(performances[-1])
    return {"areaNames": {str(205705993 + a): "Parterre %d" % a for a in range(40)},
            "audienceSubCategoryNames": {"337100890": "Abonné"}, "blockNames": {},
            "events": events, "performances": performances, "venueNames": {"PLEYEL_PLEYEL": "Salle Pleyel"}}


TEXTS = ["一緒に行きませんか？", "今日は天気がいいですね", "@gloamwick ありがとう！", "“Quoted” [bracketed] {braced}",
         "naïve café — ¿qué tal?", "emoji 😀🎉 and \"escaped quotes\"", "back\\slash and\nnew line", "RT: 【告知】明日 12:00〜"]


def timeline(rng, target):
    statuses = []
    size = 0
    while size < target:
        user_id = rng.randint(10**8, 10**10)
        text = " ".join(rng.choice(TEXTS) for _ in range(rng.randint(2, 8)))
        statuses.append({
            "metadata": {"result_type": "recent", "iso_language_code": "ja"},
            "created_at": "Sun Aug 31 00:29:15 +0000 2014", "id": 505874924095815681 + len(statuses),
            "id_str": str(505874924095815681 + len(statuses)), "text": text,
            "source": "<a href=\"http://twitter.com/download/iphone\" rel=\"nofollow\">Twitter for iPhone</a>",
            "truncated": False, "in_reply_to_status_id": None, "in_reply_to_user_id": rng.choice([None, user_id]),
            "user": {"id": user_id, "id_str": str(user_id), "name": rng.choice(TEXTS)[:12],
                     "screen_name": "user%d" % rng.randint(0, 99999), "location": rng.choice(["", "東京", "Madrid"]),
                     "description": " ".join(rng.choice(TEXTS) for _ in range(rng.randint(1, 4))),
                     "url": None, "followers_count": rng.randint(0, 5000), "friends_count": rng.randint(0, 5000),
                     "verified": False, "profile_background_color": "C0DEED", "default_profile": True},
            "geo": None, "coordinates": None, "retweet_count": rng.randint(0, 100), "favorite_count": 0,
            "entities": {"hashtags": [{"text": "告知", "indices": [3, 6]}] * rng.randint(0, 2), "symbols": [],
                         "urls": [{"url": "http://t.co/%d" % rng.randint(0, 10**6),
                                   "indices": [rng.randint(0, 50), rng.randint(50, 140)]}] * rng.randint(0, 2),
                         "user_mentions": []},
            "favorited": False, "retweeted": False, "lang": "ja"})
        size += measure(statuses[-1])
    return {"statuses": statuses, "search_metadata": {"completed_in": 0.087, "max_id": 505874924095815681,
                                                      "query": "%E4%B8%80", "count": len(statuses)}}


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = sys.argv[1]
    target = int(float(sys.argv[2] if len(sys.argv) == 3 else 1) * (1 << 20))
    os.makedirs(folder, exist_ok=True)
    for name, make in (("coordinates", coordinates), ("catalog", catalog), ("timeline", timeline)):
        document = make(random.Random(name), target)
        # Minified with raw UTF-8; the indented timeline writes \\u escapes instead.
        with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(document, f, ensure_ascii=False, separators=(",", ":"))
        with open(os.path.join(folder, name + "-indented.json"), "w", encoding="utf-8") as f:
            json.dump(document, f, ensure_ascii=(name == "timeline"), indent=2)
            f.write("\n")


if __name__ == "__main__":
    main()
